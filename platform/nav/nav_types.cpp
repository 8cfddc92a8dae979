/*
 * Describes the navigation types to the registry by pairing text names with pointers to their
 * members, in one chained definition per type.
 */
#include "platform/nav/nav.h"
#include "platform/scene/engine_types.h"
#include "platform/scene/registry.h"

namespace eng {

void registerNavTypes(Registry& reg) {
  reg.define<NavMeshSettings>("NavMeshSettings")
      .field("cellSize", &NavMeshSettings::cellSize)
      .field("cellHeight", &NavMeshSettings::cellHeight)
      .field("agentRadius", &NavMeshSettings::agentRadius)
      .field("agentHeight", &NavMeshSettings::agentHeight)
      .field("agentMaxClimb", &NavMeshSettings::agentMaxClimb)
      .field("agentMaxSlope", &NavMeshSettings::agentMaxSlope)
      .field("walkableLayers", &NavMeshSettings::walkableLayers);
  // The string and the member are bound separately: "isStopped" maps to stopped_ and "pathPending"
  // to pending_, so renaming a member leaves its registered name unchanged. The stop flag is
  // registered as state, with setStopped beside it as a method.
  reg.define<NavAgent>("NavAgent")
      .field("speed", &NavAgent::speed)
      .field("acceleration", &NavAgent::acceleration)
      .field("angularSpeed", &NavAgent::angularSpeed)
      .field("stoppingDistance", &NavAgent::stoppingDistance)
      .field("radius", &NavAgent::radius)
      .field("height", &NavAgent::height)
      .field("baseOffset", &NavAgent::baseOffset)
      .state("isStopped", &NavAgent::stopped_)
      .state("pathPending", &NavAgent::pending_)
      .state("remainingDistance", &NavAgent::remaining_)
      .state("inQueue", &NavAgent::inQueue_)
      .method("setStopped", &NavAgent::setStopped);
  // Radius is the one member registered here; another needs its own entry in this chain.
  reg.define<NavObstacle>("NavObstacle").field("radius", &NavObstacle::radius);
}

}  // namespace eng
