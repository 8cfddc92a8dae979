/*
 * Draws a world's shapes with OpenGL instancing: a depth pass from the light, then a lit pass that
 * reads it. Each draw gathers the scene, fits the light's projection, splits the casters into
 * still and moving ones, culls, and packs the needed instances into one shared buffer before
 * drawing. Still casters keep their own depth map between frames, which is copied under the moving
 * ones, so an unchanged scene costs little shadow work. The order matters: caster sorting needs
 * the fitted light matrix, and the buffer must be sized before it is filled.
 */
#include "desktop/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "desktop/gl_util.h"
#include "desktop/meshes.h"

namespace desktop {

namespace {

// Per-instance attributes shared by both programs; the rotation formula is the
// engine's own (v + 2w(q×v) + 2q×(q×v)), so the GPU places shapes exactly as
// the engine does.
constexpr const char* kInstanceVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aCap;
layout(location = 3) in vec3 iPosition;
layout(location = 4) in vec4 iRotation;
layout(location = 5) in vec4 iSize;
layout(location = 6) in vec4 iColor;
vec3 rotate(vec4 q, vec3 v) {
  vec3 t = 2.0 * cross(q.xyz, v);
  return v + q.w * t + cross(q.xyz, t);
}
vec3 worldPosition() {
  vec3 local = aPosition * iSize.xyz + vec3(0.0, aCap * iSize.w, 0.0);
  return iPosition + rotate(iRotation, local);
}
)";

// Appended to the shared block above, whose worldPosition and rotate it calls. The size is kept
// above 1e-4 so that a flat shape does not divide by zero. The shadow lookup starts 0.03 units off
// the surface along the normal, which keeps a surface from shadowing itself.
constexpr const char* kLitVertexMain = R"(
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLightPos;
void main() {
  vec3 world = worldPosition();
  // Inverse-transpose of the per-axis scale keeps normals true on stretched shapes.
  vNormal = rotate(iRotation, normalize(aNormal / max(iSize.xyz, vec3(1e-4))));
  vColor = iColor;
  vLightPos = uLightViewProj * vec4(world + vNormal * 0.03, 1.0);
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// Points outside the light's map count as lit, because nothing was recorded for them. The small
// subtraction from the depth guards against self-shadowing. The map is read only where the surface
// faces the light, and full shadow still leaves 0.3 of the diffuse part. Ambient light runs from
// the first colour on downward faces to the second on upward ones.
constexpr const char* kLitFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec4 vLightPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform sampler2DShadow uShadow;
uniform float uShadowTexel;
out vec4 fragColor;
float lit() {
  vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Four filtered taps half a texel apart soften the edge over about three texels.
  float z = p.z - 0.0008;
  float h = 0.75 * uShadowTexel;
  return 0.25 * (texture(uShadow, vec3(p.xy + vec2(-h, -h), z)) + texture(uShadow, vec3(p.xy + vec2(h, -h), z)) +
                 texture(uShadow, vec3(p.xy + vec2(-h, h), z)) + texture(uShadow, vec3(p.xy + vec2(h, h), z)));
}
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, -uLightDir), 0.0);
  // Shadowed sides keep a little of the light, as bounced light would give them.
  if (diffuse > 0.0) diffuse *= 0.3 + 0.7 * lit();
  vec3 ambient = mix(vec3(0.26, 0.25, 0.24), vec3(0.42, 0.43, 0.46), n.y * 0.5 + 0.5);
  vec3 rgb = vColor.rgb * (ambient + uLightColor * diffuse * 0.75);
  fragColor = vec4(rgb, vColor.a);
}
)";

// Uses the same worldPosition as the lit program, so a shadow starts from the very place where the
// shape is drawn.
constexpr const char* kDepthVertexMain = R"(
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * vec4(worldPosition(), 1.0); }
)";

// Depth is written by the fixed part of the pipeline, so there is nothing to output.
constexpr const char* kDepthFragment = R"(
void main() {}
)";

// A depth texture of the shadow map's size and a frame buffer drawing into it; `compare`
// for the one the lit program reads.
void makeDepthTarget(GLuint& fbo, GLuint& texture, int size, bool compare) {
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Both targets must share this depth format and size, since a depth blit from one to the other
  // requires matching formats.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               nullptr);
  // Linear filtering on a comparing texture blends the results of the depth tests, not the depths,
  // which gives soft edges. The still map is only copied, so it needs neither.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, compare ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, compare ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (compare) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A lookup yields 1 when the fragment is no farther from the light than the stored depth, that
    // is, when it is lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  }
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  const GLenum noColour = GL_NONE;
  // The buffer has no colour attachment, so colour drawing and reading are both switched off to
  // keep it usable with depth alone.
  glDrawBuffers(1, &noColour);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("the shadow frame buffer is incomplete");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The coarse versions go into the shadow map, where only the outline counts and fewer triangles
// will do. Kinds other than 1, 2 and 3 give the box, which has no coarser form.
Mesh meshOf(int kind, bool coarse) {
  switch (kind) {
    case 1: return coarse ? makeSphere(12, 8) : makeSphere();
    case 2: return coarse ? makeCapsule(12, 8) : makeCapsule();
    case 3: return coarse ? makeCylinder(12) : makeCylinder();
    default: return makeBox();
  }
}

}  // namespace

// Records the mesh's buffers and attribute layout in a vertex array, so a draw only has to bind
// that and point the instance attributes. The mesh itself is not needed afterwards.
void Renderer::upload(MeshBuffers& b, const Mesh& mesh) {
  glGenVertexArrays(1, &b.vao);
  glGenBuffers(1, &b.vertices);
  glGenBuffers(1, &b.indices);
  glBindVertexArray(b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, b.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, cap)));
  // The index buffer binding is stored in the bound vertex array, so this must happen before the
  // array is unbound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint16_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  b.indexCount = static_cast<GLsizei>(mesh.indices.size());
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  // A divisor of 1 advances locations 3 to 6 once per instance instead of once per vertex. Their
  // pointers are left out here because drawInstances sets them for each batch.
  for (GLuint loc = 3; loc <= 6; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  glBindVertexArray(0);
}

// Needs a current OpenGL context, as does the destructor.
Renderer::Renderer() {
  // The shared block comes first because GLSL functions must be declared before the main that
  // calls them.
  std::string litVs = std::string(kInstanceVertex) + kLitVertexMain;
  std::string depthVs = std::string(kInstanceVertex) + kDepthVertexMain;
  litProgram_ = linkProgram(litVs.c_str(), kLitFragment, "scene");
  depthProgram_ = linkProgram(depthVs.c_str(), kDepthFragment, "shadow");
  litViewProj_ = glGetUniformLocation(litProgram_, "uViewProj");
  litLightViewProj_ = glGetUniformLocation(litProgram_, "uLightViewProj");
  litLightDir_ = glGetUniformLocation(litProgram_, "uLightDir");
  litLightColor_ = glGetUniformLocation(litProgram_, "uLightColor");
  litShadow_ = glGetUniformLocation(litProgram_, "uShadow");
  litShadowTexel_ = glGetUniformLocation(litProgram_, "uShadowTexel");
  depthViewProj_ = glGetUniformLocation(depthProgram_, "uViewProj");

  // Created before the meshes, since upload binds it. It gets its storage later, from
  // ensureInstanceCapacity.
  glGenBuffers(1, &instanceBuffer_);
  for (int kind = 0; kind < kShapeKinds; ++kind) {
    upload(meshes_[kind], meshOf(kind, false));
    upload(shadowMeshes_[kind], meshOf(kind, true));
  }
  glBindVertexArray(0);

  // The first target is the one the lit program samples; the second keeps the still casters from
  // frame to frame.
  makeDepthTarget(shadowFbo_, shadowTexture_, kShadowSize, true);
  makeDepthTarget(stillFbo_, stillTexture_, kShadowSize, false);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Renderer::~Renderer() {
  for (auto* set : {&meshes_, &shadowMeshes_})
    for (MeshBuffers& b : *set) {
      glDeleteVertexArrays(1, &b.vao);
      glDeleteBuffers(1, &b.vertices);
      glDeleteBuffers(1, &b.indices);
    }
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTexture_);
  glDeleteFramebuffers(1, &stillFbo_);
  glDeleteTextures(1, &stillTexture_);
  glDeleteProgram(litProgram_);
  glDeleteProgram(depthProgram_);
}

// New storage discards the old contents, so this must run before any instance of the frame is
// uploaded. The buffer never shrinks.
void Renderer::ensureInstanceCapacity(std::size_t count) {
  if (count <= instanceCapacity_) return;
  // Growing past double keeps reallocations rare: with room for 256, a need of 300 gives max(300,
  // 768) = 768.
  instanceCapacity_ = std::max<std::size_t>(count, instanceCapacity_ * 2 + 256);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(ShapeInstance)), nullptr,
               GL_STREAM_DRAW);
}

void Renderer::drawInstances(int kind, const ShapeInstance* first, std::size_t count, bool coarse) {
  if (count == 0) return;
  // `first` is an offset into the instance buffer, written as a pointer the way OpenGL takes it.
  const MeshBuffers& b = (coarse ? shadowMeshes_ : meshes_)[kind];
  // Attribute pointers are stored in the bound vertex array and take the buffer bound at the time
  // of the call, so both bindings must come before them.
  glBindVertexArray(b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const auto base = reinterpret_cast<std::uintptr_t>(first);
  auto at = [&](std::size_t member) { return reinterpret_cast<void*>(base + member); };
  const GLsizei stride = sizeof(ShapeInstance);
  // The batch start is set by moving the pointers, as glDrawElementsInstanced has no argument for
  // a first instance.
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(ShapeInstance, position)));
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(ShapeInstance, rotation)));
  glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(ShapeInstance, size)));
  glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(ShapeInstance, color)));
  // The null pointer means offset 0 in the index buffer that upload attached to this vertex array.
  glDrawElementsInstanced(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
}

namespace {

// Byte offset in the instance buffer, as the pointer drawInstances expects.
const ShapeInstance* slot(std::size_t index) {
  // Only a number in the form of a pointer; it must never be dereferenced.
  return reinterpret_cast<const ShapeInstance*>(index * sizeof(ShapeInstance));
}

}  // namespace

void Renderer::fitShadowMap() {
  // The whole scene when it is small enough for crisp shadows; otherwise the
  // part around where the camera looks.
  eng::Vector3 centre = (view_.boundsMin + view_.boundsMax) * 0.5f;
  // Half the diagonal of the bounds is the radius of a sphere round the whole scene. The floor of
  // 1 keeps the projection from collapsing when the scene is tiny or flat.
  float radius = std::max((view_.boundsMax - view_.boundsMin).length() * 0.5f, 1.0f);
  if (radius > kShadowReach) {
    // With the centre half a reach ahead, the map covers half a reach behind the camera and one
    // and a half in front. Clamping to the bounds keeps it from being spent on empty space.
    const eng::Vector3 target = view_.camera.position + view_.camera.rotation * eng::Vector3::forward() * (kShadowReach * 0.5f);
    centre = {std::clamp(target.x, view_.boundsMin.x, view_.boundsMax.x),
              std::clamp(target.y, view_.boundsMin.y, view_.boundsMax.y),
              std::clamp(target.z, view_.boundsMin.z, view_.boundsMax.z)};
    radius = kShadowReach;
  }
  const eng::Vector3 dir = view_.light.direction;
  // A light shining almost straight up or down is nearly parallel to the usual up vector, which
  // would leave the view's roll undefined.
  const eng::Vector3 up = std::abs(dir.y) > 0.99f ? eng::Vector3::forward() : eng::Vector3::up();
  // The eye stands one unit outside the sphere. For a unit direction and a radius of 10, the
  // sphere spans depths 1 to 21, inside the planes at 0.05 and 22.
  const eng::Vector3 eye = centre - dir * (radius + 1);
  lightViewProjection_ = orthographic(-radius, radius, -radius, radius, 0.05f, 2 * radius + 2) *
                         viewMatrix(eye, eng::Quaternion::lookRotation(dir, up));
}

namespace {

// Half the diagonal of an instance's box: no point of the shape lies farther from its centre.
float reachOf(const ShapeInstance& in) {
  // Each cap moves out by the stretch, so the height grows by twice that: size 1 with stretch 0.5
  // stands 2 high, and with width and depth 1 the reach is about 1.22.
  const float y = in.size[1] + 2 * in.stretch;
  return 0.5f * std::sqrt(in.size[0] * in.size[0] + y * y + in.size[2] * in.size[2]);
}

}  // namespace

namespace {

// Any differing byte counts as a change, so colour matters as well as place. A false difference
// costs only some redrawing, never a wrong shadow.
bool sameBytes(const ShapeInstance& a, const ShapeInstance& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// The order has no geometric meaning. It only has to agree with sameBytes, so that equal instances
// meet when two sorted lists are walked together.
bool bytesBefore(const ShapeInstance& a, const ShapeInstance& b) { return std::memcmp(&a, &b, sizeof a) < 0; }

// Frames a caster stands as it is before it joins the still depth map: a shape that
// pauses for a frame or two is not worth drawing the whole map again.
constexpr int kSettleFrames = 30;

}  // namespace

// Splits the opaque shapes into those already in the still depth map and those to draw this frame,
// and decides whether that map must be redrawn. Expects fitShadowMap to have set this frame's
// light projection.
void Renderer::sortOutCasters() {
  // Only while the light's projection stays put can a map drawn earlier be reused.
  const bool lightSame = std::memcmp(stillLight_.data(), lightViewProjection_.data(), 16 * sizeof(float)) == 0;
  stillLight_ = lightViewProjection_;
  bool rebuild = !lightSame || !stillValid_;
  for (int kind = 0; kind < kShapeKinds; ++kind) {
    auto& sorted = sorted_[kind];
    // Sorted in a copy, so the gathered view keeps its own order.
    sorted.assign(view_.opaque[kind].begin(), view_.opaque[kind].end());
    std::sort(sorted.begin(), sorted.end(), bytesBefore);
    // How long each has stood as it is, from the last frame's list (both in byte order).
    const auto& seen = seen_[kind];
    auto& next = seenNext_[kind];
    next.clear();
    std::size_t j = 0;
    for (const auto& in : sorted) {
      while (j < seen.size() && bytesBefore(seen[j].instance, in)) ++j;
      const bool stood = j < seen.size() && sameBytes(seen[j].instance, in);
      // A new or changed shape starts at 0 and gains 1 for each further frame it stays the same,
      // reaching 30 on the 31st. Advancing j on a match pairs duplicates one to one, so two
      // identical shapes need two earlier entries.
      next.push_back({in, stood ? seen[j++].frames + 1 : 0});
    }
    // What the still map holds must all be there unmoved; what else has settled is
    // worth a new still map.
    auto& moving = moving_[kind];
    moving.clear();
    // This list is in byte order too, because it is filled from the sorted seen list on a rebuild.
    const auto& still = still_[kind];
    std::size_t k = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      while (k < still.size() && bytesBefore(still[k], sorted[i])) ++k, rebuild = true;
      if (k < still.size() && sameBytes(still[k], sorted[i])) {
        ++k;
        continue;
      }
      moving.push_back(sorted[i]);
      // The shape has stood long enough but is not in the still map yet, so the map is drawn again
      // to take it in.
      if (next[i].frames >= kSettleFrames) rebuild = true;
    }
    // Entries left over after the walk belong to shapes that have moved or gone, and their old
    // shadows must leave the map.
    if (k < still.size()) rebuild = true;
  }
  // From here seen_ holds this frame's counts, which the rebuild below reads and the next frame
  // compares with.
  std::swap(seen_, seenNext_);
  // Nothing changed, so the still map and its list stay as they are and only the moving shapes
  // remain to be drawn.
  if (!rebuild) return;
  // While the light's projection changes, all casters count as moving and no still map is kept.
  // The first frame with an unchanged projection comes back here, as the map is marked invalid,
  // and builds it.
  stillValid_ = lightSame;
  redrawStill_ = lightSame;
  for (int kind = 0; kind < kShapeKinds; ++kind) {
    still_[kind].clear();
    moving_[kind].clear();
    for (const Seen& s : seen_[kind])
      (lightSame && s.frames >= kSettleFrames ? still_ : moving_)[kind].push_back(s.instance);
  }
}

// Copies from moving_ to casters_ those whose shadow could be seen; draw has emptied casters_
// beforehand. Still casters are not tested, because their map outlives the frame and the camera
// may turn towards them later.
void Renderer::selectCasters(float aspect) {
  // Every shape the camera can see lies in the view frustum up to the farthest shape:
  // its fragments read the shadow map inside that frustum's outline as the light sees
  // it. A caster wholly outside the outline writes only texels no visible fragment
  // reads, so it is left out, and the picture is the same.
  const CameraView& cam = view_.camera;
  float farthest = 0;
  auto reach = [&](const ShapeInstance& in) {
    const eng::Vector3 p{in.position[0], in.position[1], in.position[2]};
    // A shape's far side counts, so its reach is added to the distance of its centre.
    farthest = std::max(farthest, (p - cam.position).length() + reachOf(in));
  };
  for (int kind = 0; kind < kShapeKinds; ++kind) {
    for (const auto& in : view_.opaque[kind]) reach(in);
    for (const auto& in : view_.shadowless[kind]) reach(in);
  }
  for (const auto& b : view_.blended) reach(b.instance);
  const float nearD = std::max(cam.nearClip, 0.001f);
  // Ending the frustum at the farthest shape narrows the outline: with shapes up to 40 away and a
  // far clip of 1000, it stops at 40. The far distance never falls below the near one.
  const float farD = std::clamp(farthest, nearD, std::max(cam.farClip, nearD + 0.01f));
  // Half the height of the view at distance 1. The field of view is vertical and in degrees, so
  // the width follows from the aspect.
  const float tanY = std::tan(cam.fieldOfView * 0.5f * eng::kDeg2Rad);
  const eng::Vector3 forward = cam.rotation * eng::Vector3::forward();
  const eng::Vector3 right = cam.rotation * eng::Vector3::right();
  const eng::Vector3 up = cam.rotation * eng::Vector3::up();
  // Starts inverted, so the first corner sets all four limits.
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  // An orthographic projection keeps straight edges straight, so the rectangle round the eight
  // projected corners encloses the whole frustum.
  for (float d : {nearD, farD})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) {
        const eng::Vector3 corner = cam.position + forward * d + right * (sx * d * tanY * aspect) + up * (sy * d * tanY);
        const auto p = lightViewProjection_.apply(corner);
        for (int i = 0; i < 2; ++i) lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
      }
  // The filter reads up to a texel beyond a fragment's own; keep a few more.
  const float margin = 4 * 2.0f / kShadowSize;
  // The light's projection is orthographic: lengths scale alike in x and y.
  const float perMetre = std::hypot(lightViewProjection_.at(0, 0), lightViewProjection_.at(0, 1), lightViewProjection_.at(0, 2));
  for (int kind = 0; kind < kShapeKinds; ++kind)
    for (const auto& in : moving_[kind]) {
      const auto p = lightViewProjection_.apply({in.position[0], in.position[1], in.position[2]});
      const float r = reachOf(in) * perMetre + margin;
      // Only the sideways position is tested: a caster far above the view, towards the light, can
      // still throw its shadow into it.
      if (p[0] + r < lo[0] || p[0] - r > hi[0] || p[1] + r < lo[1] || p[1] - r > hi[1]) continue;
      casters_[kind].push_back(in);
    }
}

// Fills inView_ for the lit pass from the view-projection that draw has just set. Blended shapes
// are not culled here; draw sends all of them.
void Renderer::cullToView() {
  // A shape whose bounding sphere lies wholly outside one of the frustum's planes
  // covers no pixel; the planes are the view-projection's rows (w ± x, w ± y, w ± z).
  std::array<std::array<float, 4>, 6> planes;
  for (int i = 0; i < 3; ++i)
    for (int side = 0; side < 2; ++side) {
      auto& p = planes[i * 2 + side];
      // Side 0 gives the plane w + axis and side 1 gives w - axis, both positive inside the
      // frustum.
      const float sign = side ? -1.0f : 1.0f;
      for (int c = 0; c < 4; ++c) p[c] = viewProjection_.at(3, c) + sign * viewProjection_.at(i, c);
      const float length = std::hypot(p[0], p[1], p[2]);
      // With the normal at unit length, the plane equation gives a true distance that can be
      // compared with a shape's reach.
      for (float& v : p) v /= length;
    }
  auto inside = [&](const ShapeInstance& in) {
    // A shape of reach 1 whose centre lies 0.5 outside a plane stays, and one 1.2 outside goes.
    // Near the frustum's corners a hidden shape may be kept, which costs time but does not change
    // the picture.
    const float r = reachOf(in);
    for (const auto& p : planes)
      if (p[0] * in.position[0] + p[1] * in.position[1] + p[2] * in.position[2] + p[3] < -r) return false;
    return true;
  };
  for (int kind = 0; kind < kShapeKinds; ++kind) {
    auto& out = inView_[kind];
    out.clear();
    // The two lists differ only in casting shadows, so the lit pass can draw them as one batch.
    for (const auto* list : {&view_.opaque[kind], &view_.shadowless[kind]})
      for (const auto& in : *list)
        if (inside(in)) out.push_back(in);
  }
}

// Brings the shadow texture up to date with as little drawing as it can. Relies on draw for the
// uploaded instances and for depth testing and writing being on, without which the clears and
// draws would leave no depth.
void Renderer::renderShadowMap() {
  glViewport(0, 0, kShadowSize, kShadowSize);
  glDisable(GL_CULL_FACE);  // thin boxes must still cast
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths away from the light, more on steep surfaces, so that lit faces do not
  // shadow themselves in stripes.
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(depthProgram_);
  glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, lightViewProjection_.data());
  // The still map takes its casters without regard to the camera, so it stays usable while only
  // the camera moves.
  if (redrawStill_) {
    glBindFramebuffer(GL_FRAMEBUFFER, stillFbo_);
    glClear(GL_DEPTH_BUFFER_BIT);
    for (int kind = 0; kind < kShapeKinds; ++kind)
      drawInstances(kind, slot(stillStart_[kind]), still_[kind].size(), true);
  }
  // The nearest depth is the same whatever order the casters come in, so the still
  // casters' map with the moving ones drawn over it is the map of them all.
  bool anyMoving = false;
  for (const auto& v : casters_) anyMoving = anyMoving || !v.empty();
  // Without a valid still map the texture starts empty and all casters are among the moving ones.
  // With one, it is copied in if it was redrawn or if moving shapes were drawn over the last copy.
  // Otherwise the texture already equals the still map and is left alone.
  if (!stillValid_) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glClear(GL_DEPTH_BUFFER_BIT);
  } else if (redrawStill_ || !shadowIsStill_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_);
    // Depth can be blitted only with nearest filtering.
    glBlitFramebuffer(0, 0, kShadowSize, kShadowSize, 0, 0, kShadowSize, kShadowSize, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
  // The blit left different buffers bound for reading and drawing; this sets both to the shadow
  // buffer.
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  for (int kind = 0; kind < kShapeKinds; ++kind)
    drawInstances(kind, slot(casterStart_[kind]), casters_[kind].size(), true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Remembers whether the texture holds the still casters and nothing else, so the next frame can
  // skip the copy.
  shadowIsStill_ = stillValid_ && !anyMoving;
  redrawStill_ = false;
}

// Shared by draw and drawLit. It clears whatever frame buffer is bound, so the caller must bind
// the right one and have depth writing on.
void Renderer::beginLitPass(int width, int height) {
  glViewport(0, 0, width, height);
  const eng::Vector3 bg = view_.camera.background;
  glClearColor(bg.x, bg.y, bg.z, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Meshes are wound counter-clockwise about their outward normals, and this constant tells which
  // way that appears on screen. The wrong choice would cull the near sides and show the far ones.
  glFrontFace(kFrontFaceClockwise ? GL_CW : GL_CCW);
  // Uniforms go to the program in use, so this must come before them.
  glUseProgram(litProgram_);
  glUniformMatrix4fv(litViewProj_, 1, GL_FALSE, viewProjection_.data());
  glUniformMatrix4fv(litLightViewProj_, 1, GL_FALSE, lightViewProjection_.data());
  const LightView& light = view_.light;
  glUniform3f(litLightDir_, light.direction.x, light.direction.y, light.direction.z);
  glUniform3f(litLightColor_, light.color.x * light.intensity, light.color.y * light.intensity,
              light.color.z * light.intensity);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glUniform1i(litShadow_, 0);
  glUniform1f(litShadowTexel_, 1.0f / kShadowSize);
}

// Runs the caller's own drawing under the lit program, in the bound frame buffer. Camera, light
// and shadow map are those of the last draw, so one must have come before, and the geometry must
// use the same attribute locations.
void Renderer::drawLit(int width, int height, const std::function<void()>& drawCall) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  beginLitPass(width, height);
  drawCall();
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

void Renderer::draw(const eng::World& world, int width, int height) {
  // The shadow pass binds its own frame buffers, so the caller's target is noted here and bound
  // again for the lit pass.
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  gatherScene(world, view_);
  const CameraView& cam = view_.camera;
  // A minimised window can report a size of 0, and the floor of 1 keeps the aspect finite.
  const float aspect = static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1));
  viewProjection_ = perspective(cam.fieldOfView, aspect, std::max(cam.nearClip, 0.001f),
                                std::max(cam.farClip, cam.nearClip + 0.01f)) *
                    viewMatrix(cam.position, cam.rotation);
  // Cleared even when the scene is empty, since the totals below count these lists in any case.
  for (auto& v : casters_) v.clear();
  if (!view_.empty) {
    fitShadowMap();
    sortOutCasters();
    selectCasters(aspect);
  }
  cullToView();

  // Per kind, the opaque shapes in view; then the blended shapes, then the moving
  // casters the shadow map needs, then the still ones when their map is drawn again.
  std::size_t total = view_.blended.size();
  for (int kind = 0; kind < kShapeKinds; ++kind)
    total += inView_[kind].size() + casters_[kind].size() + (redrawStill_ ? still_[kind].size() : 0);
  // Must come before the first upload, as growing the buffer throws away what it holds.
  ensureInstanceCapacity(total);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  std::size_t at = 0;
  // Appends a list at the running position. Starts are counted in instances and become byte
  // offsets only here and in slot.
  auto put = [&](const std::vector<ShapeInstance>& v) {
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(ShapeInstance)),
                    static_cast<GLsizeiptr>(v.size() * sizeof(ShapeInstance)), v.data());
    at += v.size();
  };
  for (int kind = 0; kind < kShapeKinds; ++kind) {
    kindStart_[kind] = at;
    put(inView_[kind]);
  }
  const std::size_t blendedStart = at;
  // Each of these carries its kind beside the instance, so the instances are not contiguous in
  // memory and are copied one at a time.
  for (const auto& b : view_.blended) {
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(ShapeInstance)), sizeof(ShapeInstance),
                    &b.instance);
    ++at;
  }
  for (int kind = 0; kind < kShapeKinds; ++kind) {
    casterStart_[kind] = at;
    put(casters_[kind]);
  }
  if (redrawStill_)
    for (int kind = 0; kind < kShapeKinds; ++kind) {
      stillStart_[kind] = at;
      put(still_[kind]);
    }

  // Set afresh on each draw, before the shadow pass, because other code sharing the context may
  // have changed it.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  if (!view_.empty) renderShadowMap();

  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  beginLitPass(width, height);
  for (int kind = 0; kind < kShapeKinds; ++kind)
    drawInstances(kind, slot(kindStart_[kind]), inView_[kind].size());

  // Blended shapes far to near, in runs of one kind, without writing depth.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Blended shapes are still hidden by opaque ones in front of them, but do not hide each other.
  glDepthMask(GL_FALSE);
  // Kinds 1, 1, 0, 1 give three draws of 2, 1 and 1 instances. Joining the last to the first run
  // would save a call but break the far to near order.
  for (std::size_t i = 0; i < view_.blended.size();) {
    std::size_t j = i + 1;
    while (j < view_.blended.size() && view_.blended[j].kind == view_.blended[i].kind) ++j;
    drawInstances(view_.blended[i].kind, slot(blendedStart + i), j - i);
    i = j;
  }
  // Turned back on because a depth clear has no effect while depth writing is off.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

}  // namespace desktop
