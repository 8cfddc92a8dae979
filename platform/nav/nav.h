// Navigation mesh and agents (Recast and Detour behind it).
//
// At scene load the mesh is built from the scene's static colliders: colliders on the
// walkable layers give the surfaces to walk on, every other static collider is an
// obstacle the mesh goes around. Agents walk along paths on that mesh at the frame's
// navigation step and move their objects' transforms.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace eng {

class Scene;
class Registry;
class Rigidbody;
struct NavAgentSlot;

// How the mesh is built; put one on any object of the scene (the first one counts).
// Without one the defaults below are used.
class NavMeshSettings : public Component {
 public:
  float cellSize = 0.15f;      // horizontal voxel size, metres
  float cellHeight = 0.1f;     // vertical voxel size, metres
  float agentRadius = 0.3f;    // the mesh keeps this far from walls and obstacles
  float agentHeight = 1.8f;    // headroom needed to walk under something
  float agentMaxClimb = 0.4f;  // highest step walked up
  float agentMaxSlope = 45;    // steepest walkable slope, degrees
  // Layers whose colliders are walked on: names or numbers, comma separated.
  std::string walkableLayers = "0";
};

// Walks its object along paths on the navigation mesh, around other agents and obstacles.
class NavAgent : public Component {
 public:
  float speed = 3.5f;          // top speed, m/s
  float acceleration = 8;      // m/s², also used to brake before the end
  float angularSpeed = 120;    // turning toward the walk direction, degrees/s
  float stoppingDistance = 0;  // stops this far (along the path) before the end
  float radius = 0.3f;
  float height = 1.8f;
  float baseOffset = 0;        // the object's origin stands this far above the mesh

  // The path is found at the next navigation step; until then pathPending() is true and
  // the agent goes on along its old path. An unreachable point leads to the nearest
  // point that can be reached.
  void setDestination(Vector3 target);
  // The point last asked for; once its path is found, the end of that path.
  Vector3 destination() const { return destination_; }
  // A stopped agent stands still but keeps its path (and finds new ones).
  bool stopped() const { return stopped_; }
  void setStopped(bool s);
  // Along the path from the agent to its end, as of the last navigation step; 0 without a path.
  float remainingDistance() const { return remaining_; }
  bool pathPending() const { return pending_; }
  bool hasPath() const { return hasPath_; }
  // As moved at the last navigation step.
  Vector3 velocity() const { return velocity_; }
  // Stood at the last navigation step in the queue for its path's end: it had come no
  // nearer to it, touching an agent that stands there or queues for it. It walks on by
  // itself once no one ahead stands in its way.
  bool inQueue() const { return inQueue_; }
  // Puts the agent (and its object) at once on the mesh point nearest to `position`;
  // false when there is none nearby (the object is moved there anyway). Keeps its destination.
  bool warp(Vector3 position);

  void awake() override;
  void onDestroy() override;

 private:
  friend class Navigation;
  friend void registerNavTypes(Registry&);

  Vector3 destination_;
  Vector3 velocity_;
  float remaining_ = 0;
  bool pending_ = false;
  bool hasPath_ = false;
  bool stopped_ = false;
  bool inQueue_ = false;
  NavAgentSlot* slot_ = nullptr;  // the navigation's state for this agent
};

// Something agents walk around that is no agent itself (a figure moved by physics or
// input): a circle of `radius` about its object's position, moving as the object moved
// since the last navigation step.
class NavObstacle : public Component {
 public:
  float radius = 0.3f;

  void awake() override;
  void onDestroy() override;

 private:
  friend class Navigation;
  Vector3 last_;          // the object's position at the last navigation step
  Vector3 velocity_;      // its move since the step before, per second
  bool known_ = false;    // last_ holds a position
  bool signedIn_ = false;
};

class Navigation {
 public:
  // At most this many agents steer around others in one step: Detour's sampling is the
  // dearest part of a step, and a crowd can be any size. The office holds at most 22
  // agents (15 walkers, 7 staff) and a scripted day one walker more, so in the game it
  // never binds; over it, the others hold their last steering for their turn.
  static constexpr int kSteeringBudget = 24;
  // At the last step: the walking agents that had someone in their way (`blocked`) and
  // how many of them steered (`steered`, at most kSteeringBudget).
  struct Steering {
    int blocked = 0;
    int steered = 0;
  };

  explicit Navigation(Scene& scene);
  ~Navigation();
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  // The scene was (re)built: rebuild the mesh from its static walkable geometry.
  // A NavMeshSettings value that cannot work (a layer name that does not exist, a cell
  // size of 0, ...) throws SceneLoadError naming it.
  void sceneLoaded();
  // Where the mesh is kept between runs: a later run with the same scene loads it from
  // there instead of building it again (a file that does not match is rebuilt over).
  void setCacheFile(std::filesystem::path file);
  // A mesh made ahead in that file's form (installed with the game's data): loaded, before
  // the cache file is looked at, when it was made from the very inputs of this build;
  // never written.
  void setShippedFile(std::filesystem::path file);
  // Agents move along their paths.
  void step(float dt);

  bool hasMesh() const;
  int polygonCount() const;
  // The mesh's surface as triangles (three points each), for drawing and checks.
  void meshTriangles(std::vector<Vector3>& out) const;
  // The mesh point nearest to `point` within `maxDistance` (horizontally and vertically).
  bool samplePosition(Vector3 point, float maxDistance, Vector3& out) const;
  int agentCount() const;
  Steering lastSteering() const;

  // Agents sign themselves in and out.
  void add(NavAgent& agent);
  void remove(NavAgent& agent);
  void add(NavObstacle& obstacle);
  void remove(NavObstacle& obstacle);
  bool warp(NavAgent& agent, Vector3 position);

 private:
  struct Impl;
  Scene& scene_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
