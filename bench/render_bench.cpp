// A drawn office frame at 1280x720, as the window draws it, against one draw of the
// same triangles from a single static buffer with the same program and state: the
// rasteriser's floor for this scene. Needs an X display; under Xvfb with Mesa's
// software rasteriser:
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" build/bin/render_benchmarks
//
// The office stands still during the timings (a day with 15 walkers, stopped after its
// warm-up), so that both sides draw the very same picture. glFinish closes each item.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/office.h"
#include "bench/summary.h"
#include "desktop/font.h"
#include "desktop/gl_util.h"
#include "desktop/meshes.h"
#include "desktop/renderer.h"
#include "desktop/scene_view.h"
#include "desktop/ui_painter.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// The window, its context and the drawing parts of the desktop front end.
struct Gl {
  Gl() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    window = SDL_CreateWindow("render benchmarks", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                              SDL_WINDOW_OPENGL);
    if (!window) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    context = SDL_GL_CreateContext(window);
    if (!context) throw std::runtime_error(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_SetSwapInterval(0);
    font = std::make_unique<desktop::Font>(desktop::FontconfigSource(":lang=ja"));
    renderer = std::make_unique<desktop::Renderer>();
    painter = std::make_unique<desktop::UiPainter>(*font);
    target = std::make_unique<desktop::FrameTarget>();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    rendererName = name ? name : "?";
  }
  ~Gl() {
    target.reset();
    painter.reset();
    renderer.reset();
    font.reset();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
  }
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<desktop::Font> font;
  std::unique_ptr<desktop::Renderer> renderer;
  std::unique_ptr<desktop::UiPainter> painter;
  std::unique_ptr<desktop::FrameTarget> target;
  std::string rendererName;
};

Gl* gl = nullptr;
bench::Office* office = nullptr;

// The window's frame: the 3D view (shadow map, lit shapes, blended shapes), the
// canvases painted over it, the frame resolved and copied to the window.
void windowFrame() {
  gl->target->begin(kWidth, kHeight);
  gl->renderer->draw(office->world, kWidth, kHeight);
  gl->painter->paintCanvases(office->world, kWidth, kHeight);
  gl->target->present(0);
}

// Every triangle of the frame's shapes in world space, with the vertex layout of the
// renderer's lit program: each instance is placed as its vertex shader places it, and
// the instance attributes become the identity (no offset, no turn, size 1).
struct StaticScene {
  struct Vertex {
    float position[3], normal[3], cap;
    float instancePosition[3], instanceRotation[4], instanceSize[4], color[4];
  };

  StaticScene() {
    desktop::SceneView view;
    desktop::gatherScene(office->world, view);
    const desktop::Mesh meshes[desktop::kShapeKinds] = {desktop::makeBox(), desktop::makeSphere(),
                                                        desktop::makeCapsule(), desktop::makeCylinder()};
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    auto add = [&](int kind, const desktop::ShapeInstance& in) {
      const desktop::Mesh& mesh = meshes[kind];
      const auto base = static_cast<std::uint32_t>(vertices.size());
      const eng::Quaternion q{in.rotation[0], in.rotation[1], in.rotation[2], in.rotation[3]};
      for (const desktop::MeshVertex& v : mesh.vertices) {
        const eng::Vector3 local{v.position.x * in.size[0], v.position.y * in.size[1] + v.cap * in.stretch,
                                 v.position.z * in.size[2]};
        const eng::Vector3 world = eng::Vector3{in.position[0], in.position[1], in.position[2]} + q * local;
        const eng::Vector3 n = (q * eng::Vector3{v.normal.x / std::max(in.size[0], 1e-4f),
                                                 v.normal.y / std::max(in.size[1], 1e-4f),
                                                 v.normal.z / std::max(in.size[2], 1e-4f)}
                                        .normalized())
                                   .normalized();
        vertices.push_back({{world.x, world.y, world.z},
                            {n.x, n.y, n.z},
                            0,
                            {0, 0, 0},
                            {0, 0, 0, 1},
                            {1, 1, 1, 0},
                            {in.color[0], in.color[1], in.color[2], in.color[3]}});
      }
      for (std::uint16_t i : mesh.indices) indices.push_back(base + i);
    };
    for (int kind = 0; kind < desktop::kShapeKinds; ++kind) {
      for (const auto& in : view.opaque[kind]) add(kind, in);
      for (const auto& in : view.shadowless[kind]) add(kind, in);
    }
    for (const auto& b : view.blended) add(b.kind, b.instance);
    triangles = static_cast<GLsizei>(indices.size() / 3);

    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    auto attribute = [](GLuint loc, GLint size, std::size_t offset) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(Vertex, position));
    attribute(1, 3, offsetof(Vertex, normal));
    attribute(2, 1, offsetof(Vertex, cap));
    attribute(3, 3, offsetof(Vertex, instancePosition));
    attribute(4, 4, offsetof(Vertex, instanceRotation));
    attribute(5, 4, offsetof(Vertex, instanceSize));
    attribute(6, 4, offsetof(Vertex, color));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
  }
  ~StaticScene() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }

  void draw() {
    gl->target->begin(kWidth, kHeight);
    gl->renderer->drawLit(kWidth, kHeight, [&] {
      glBindVertexArray(vao);
      glDrawElements(GL_TRIANGLES, triangles * 3, GL_UNSIGNED_INT, nullptr);
    });
  }

  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei triangles = 0;
};

// The triangles the renderer submits for the frame's shapes (one lit pass).
long frameTriangles() {
  desktop::SceneView view;
  desktop::gatherScene(office->world, view);
  const desktop::Mesh meshes[desktop::kShapeKinds] = {desktop::makeBox(), desktop::makeSphere(),
                                                      desktop::makeCapsule(), desktop::makeCylinder()};
  long n = 0;
  for (int kind = 0; kind < desktop::kShapeKinds; ++kind)
    n += static_cast<long>((view.opaque[kind].size() + view.shadowless[kind].size()) * meshes[kind].indices.size() / 3);
  for (const auto& b : view.blended) n += static_cast<long>(meshes[b.kind].indices.size() / 3);
  return n;
}

void setSamples(benchmark::State& state) {
  gl->target->setSamples(static_cast<int>(state.range(0)));
  gl->target->begin(kWidth, kHeight);
  state.SetLabel(gl->rendererName);
}

// A second of frames before the timing, as a still office has after it: the casters that
// stand still are then in the renderer's still depth map.
void warmUp() {
  for (int i = 0; i < 60; ++i) windowFrame();
  glFinish();
}

void BM_RenderFrame(benchmark::State& state) {
  setSamples(state);
  warmUp();
  for (auto _ : state) {
    windowFrame();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["triangles"] = static_cast<double>(frameTriangles());
}
BENCHMARK(BM_RenderFrame)->ArgName("samples")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The renderer alone: the 3D view without the canvases or the copy to the window.
void BM_RenderScene(benchmark::State& state) {
  setSamples(state);
  warmUp();
  for (auto _ : state) {
    gl->target->begin(kWidth, kHeight);
    gl->renderer->draw(office->world, kWidth, kHeight);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderScene)->ArgName("samples")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same triangles, gathered once, drawn by one call.
void BM_RenderStaticDraw(benchmark::State& state) {
  setSamples(state);
  windowFrame();  // the renderer's state for this frame: camera, light, shadow map
  StaticScene scene;
  if (scene.triangles != frameTriangles()) {
    state.SkipWithError("the static buffer does not hold the frame's triangles");
    return;
  }
  scene.draw();
  glFinish();
  for (auto _ : state) {
    scene.draw();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["triangles"] = scene.triangles;
}
BENCHMARK(BM_RenderStaticDraw)->ArgName("samples")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The office moving: a day frame run before each drawn frame, so that the boss and the
// walkers are redrawn over the still depth map and the casters that settle or start
// moving make it be drawn again. Last, as it moves the office the others keep still.
void BM_RenderDayFrame(benchmark::State& state) {
  setSamples(state);
  warmUp();
  for (auto _ : state) {
    office->dayFrame();
    windowFrame();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderDayFrame)->ArgName("samples")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<bench::Comparison> kComparisons = {
    {"rendered frame 1280x720 (no multisampling, as real-time play on software GL) vs single static draw",
     "BM_RenderFrame/samples:0/real_time", "BM_RenderStaticDraw/samples:0/real_time", 1.3},
    {"rendered frame 1280x720 (4 samples, as scripted runs) vs single static draw", "BM_RenderFrame/samples:4/real_time",
     "BM_RenderStaticDraw/samples:4/real_time", 1.3},
    {"3D view alone (no canvases, no copy; no multisampling) vs single static draw", "BM_RenderScene/samples:0/real_time",
     "BM_RenderStaticDraw/samples:0/real_time", 1.3},
    {"day frame run and drawn (the office moving; no multisampling) vs single static draw",
     "BM_RenderDayFrame/samples:0/real_time", "BM_RenderStaticDraw/samples:0/real_time", 1.3},
};

}  // namespace

int main(int argc, char** argv) {
  try {
    Gl context;
    gl = &context;
    bench::Office theOffice;
    office = &theOffice;
    bench::dayWithWalkers(theOffice, 15);
    std::printf("OpenGL renderer: %s\n", context.rendererName.c_str());
    const int status = bench::runWithSummary(argc, argv, kComparisons);
    office = nullptr;
    gl = nullptr;
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_benchmarks: %s\n", e.what());
    return 1;
  }
}
