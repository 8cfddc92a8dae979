// Draws the 3D view: every shown Shape, lit by one directional light with
// ambient fill and a shadow map, seen through the scene's main camera.
#pragma once


#include <array>
#include <functional>

#include "desktop/gl_dialect.h"
#include "desktop/gl_math.h"
#include "desktop/scene_view.h"

namespace eng {
class World;
}

namespace desktop {

struct Mesh;

class Renderer {
 public:
  // Needs a current OpenGL 3.3 core context; builds the meshes and shaders.
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws into the bound framebuffer of `width` × `height` pixels.
  void draw(const eng::World& world, int width, int height);
  // The view and projection of the last frame (for tests and picking).
  const Mat4& viewProjection() const { return viewProjection_; }
  // Clears the bound framebuffer and runs `drawCall` with the state of draw()'s lit
  // pass for its last frame: the program, its camera, light and shadow-map uniforms,
  // depth test and culling. The benchmarks' single-draw reference draws with it; the
  // caller binds its own vertex array, whose instance attributes the program reads.
  void drawLit(int width, int height, const std::function<void()>& drawCall);

 private:
  struct MeshBuffers {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
  };

  void upload(MeshBuffers& buffers, const Mesh& mesh);
  void drawInstances(int kind, const ShapeInstance* first, std::size_t count, bool coarse = false);
  void fitShadowMap();
  void sortOutCasters();
  void selectCasters(float aspect);
  void cullToView();
  void renderShadowMap();
  void beginLitPass(int width, int height);
  void ensureInstanceCapacity(std::size_t count);

  SceneView view_;
  std::array<MeshBuffers, kShapeKinds> meshes_;
  // Fewer segments for the round kinds, for the shadow map only: a quarter of the
  // triangles, and the edges of their shadows move by about a texel (3 cm over an office).
  std::array<MeshBuffers, kShapeKinds> shadowMeshes_;
  GLuint instanceBuffer_ = 0;
  std::size_t instanceCapacity_ = 0;
  GLuint litProgram_ = 0, depthProgram_ = 0;
  GLint litViewProj_ = -1, litLightViewProj_ = -1, litLightDir_ = -1, litLightColor_ = -1, litShadow_ = -1,
        litShadowTexel_ = -1;
  GLint depthViewProj_ = -1;
  GLuint shadowFbo_ = 0, shadowTexture_ = 0;
  // The depth of the casters that stand still, drawn once and copied into the shadow
  // map each frame before the moving casters are drawn over it.
  GLuint stillFbo_ = 0, stillTexture_ = 0;
  static constexpr int kShadowSize = 2048;
  static constexpr float kShadowReach = 30;  // metres from the shadow map's centre to its edge, at most
  std::array<std::size_t, kShapeKinds> kindStart_{};
  // The moving casters whose shadows can fall where the camera looks, and where they
  // start in the instance buffer.
  std::array<std::vector<ShapeInstance>, kShapeKinds> casters_;
  std::array<std::size_t, kShapeKinds> casterStart_{};
  // Casters are told apart by content: an instance equal in every byte to one of the
  // frame before has not moved. Each list is in byte order; `seen_` holds the last
  // frame's casters with the number of frames each has stood as it is.
  struct Seen {
    ShapeInstance instance;
    int frames;
  };
  std::array<std::vector<Seen>, kShapeKinds> seen_, seenNext_;
  std::array<std::vector<ShapeInstance>, kShapeKinds> sorted_, moving_;
  // What the still depth map holds, and the light it was drawn with.
  std::array<std::vector<ShapeInstance>, kShapeKinds> still_;
  std::array<std::size_t, kShapeKinds> stillStart_{};
  Mat4 stillLight_ = Mat4::identity();
  bool stillValid_ = false, redrawStill_ = false;
  // The shadow map holds the still map alone (no moving caster drawn over it since the copy).
  bool shadowIsStill_ = false;
  // The opaque shapes inside the view frustum, per kind.
  std::array<std::vector<ShapeInstance>, kShapeKinds> inView_;
  Mat4 viewProjection_ = Mat4::identity();
  Mat4 lightViewProjection_ = Mat4::identity();
};

}  // namespace desktop
