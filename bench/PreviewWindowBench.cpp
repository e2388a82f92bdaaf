// The shipped preview window's frame against a bare textured quad in a
// window of the same size.
//
// Both are 1920 x 1080 windows with a JUCE OpenGL 4.1 core context each,
// repainting continuously as fast as they can, one at a time. The preview
// window is the real OpenGLPreview, as the preview part of the controller
// makes it (window output on, its own context settings), drawing a 16 x 16
// grid of slices through a composition published in this process. The bare
// window draws one full-window textured quad per frame with the preview's
// own shader and nothing else: no component layer.
//
// A frame's time is the wall time over the frames the context's thread
// rendered in that time, so whatever a frame costs the context (the
// renderer, any component layer, the buffer swap) is in it. "vsBareQuad" is
// the preview frame over the bare frame, measured moments apart.
//
// Needs a display with GLX of at least 1920 x 1080, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build-rel/bench/PreviewWindowBench

#include "bench/GuiBenchmarkMain.h"
#include "bench/PreviewBenchScene.h"
#include "platform/SharedFrame.h"
#include "resolume/OpenGLPreview.h"
#include "resolume/PreviewMeshBuilder.h"

// Xvfb has no window manager: this creates the atoms JUCE's windows need.
#include "tests/platform/XvfbWindowAtoms.cpp"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <chrono>
#include <unistd.h>

using namespace juce::gl;

namespace
{
    using namespace previewBenchScene;

    using Clock = std::chrono::steady_clock;

    // An in-process stand-in for Arena, publishing the composition.
    struct Composition
    {
        Composition()
        {
            published = publisher.open (PreviewRenderer::compositionSenderName)
                     && publisher.publish (pixels.data(), frameWidth, frameHeight);
        }

        std::vector<std::uint8_t> pixels = testPattern (frameWidth, frameHeight);
        platform::SharedFramePublisher publisher { platform::SharedFrame::Channel::spout };
        bool published = false;
    };

    //==============================================================================
    // The reference: one full-window textured quad per frame, no component layer.
    class BareQuadComponent final : public juce::OpenGLAppComponent
    {
    public:
        BareQuadComponent()
        {
            openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL4_1);
            openGLContext.setComponentPaintingEnabled (false);
        }

        ~BareQuadComponent() override   { shutdownOpenGL(); }

        void initialise() override
        {
            glGenVertexArrays (1, &vertexArray);
            glBindVertexArray (vertexArray);
            program = createPreviewShaderProgram();

            quad.vertices = { -1, -1, 0, 1,   1, -1, 1, 1,   1, 1, 1, 0,   -1, 1, 0, 0 };
            quad.indices = { 0, 1, 2, 2, 3, 0 };
            quad.createBuffersIfNeeded();
            quad.upload();

            auto pixels = testPattern (frameWidth, frameHeight);
            glGenTextures (1, &quad.texture);
            glBindTexture (GL_TEXTURE_2D, quad.texture);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, frameWidth, frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }

        void render() override
        {
            glBindVertexArray (vertexArray);
            glDisable (GL_BLEND);
            glUseProgram (program);
            glActiveTexture (GL_TEXTURE0);
            glUniform1i (glGetUniformLocation (program, "tex"), 0);
            glUniform1f (glGetUniformLocation (program, "Opacity"), 1.0f);
            quad.draw();
        }

        void shutdown() override
        {
            quad.releaseBuffers();
            glDeleteTextures (1, &quad.texture);
            glDeleteProgram (program);
            glDeleteVertexArrays (1, &vertexArray);
        }

        void paint (juce::Graphics&) override {}

    private:
        GLuint vertexArray = 0, program = 0;
        PreviewMesh quad;
    };

    // A plain desktop window showing one component at 1920 x 1080.
    class Window
    {
    public:
        explicit Window (juce::OpenGLAppComponent& c)
            : content (c)
        {
            // As fast as the context can go, whatever else decides when it draws.
            content.openGLContext.setSwapInterval (0);
            content.openGLContext.setContinuousRepainting (true);
            content.setBounds (0, 0, frameWidth, frameHeight);
            content.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            content.setVisible (true);
        }

        ~Window()
        {
            content.removeFromDesktop();
        }

        // Waits until the context draws, then for a moment to settle.
        bool start()
        {
            auto end = juce::Time::getMillisecondCounter() + 10000;

            while (content.getFrameCounter() < 10 && juce::Time::getMillisecondCounter() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            return content.getFrameCounter() >= 10;
        }

        // The mean frame time over a stretch of about the given length.
        double secondsPerFrame (int milliseconds)
        {
            auto firstFrame = content.getFrameCounter();
            auto start = Clock::now();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
            auto frames = content.getFrameCounter() - firstFrame;
            auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
            return frames > 0 ? seconds / frames : seconds;
        }

    private:
        juce::OpenGLAppComponent& content;
    };

    double bareSecondsPerFrame (int milliseconds)
    {
        BareQuadComponent bare;
        Window window (bare);
        return window.start() ? window.secondsPerFrame (milliseconds) : 0.0;
    }
}

static void BM_BareQuadWindow (benchmark::State& state)
{
    BareQuadComponent bare;
    Window window (bare);

    if (! window.start())
    {
        state.SkipWithError ("no OpenGL 4.1 context (run under a display with GLX)");
        return;
    }

    for (auto _ : state)
        state.SetIterationTime (window.secondsPerFrame (250));
}
BENCHMARK (BM_BareQuadWindow)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (8);

static void BM_PreviewWindow256Slices (benchmark::State& state)
{
    Composition arena;

    if (! arena.published)
    {
        state.SkipWithError ("could not publish the composition");
        return;
    }

    double previewSeconds = 0, bareSeconds = 0;

    for (auto _ : state)
    {
        double seconds = 0;
        {
            OpenGLPreview preview;
            preview.setMeshes (sliceMesh(), {}, frameWidth, frameHeight);
            preview.setOutputEnabled (PreviewRenderer::windowOutput, true);
            Window window (preview);

            if (! window.start() || preview.getRenderer().getMessageText().isNotEmpty())
            {
                state.SkipWithError ("no OpenGL 4.1 context, or the composition did not arrive");
                return;
            }

            seconds = window.secondsPerFrame (500);
        }

        state.SetIterationTime (seconds);
        previewSeconds += seconds;
        bareSeconds += bareSecondsPerFrame (500);
    }

    state.counters["bareQuad_ms"] = bareSeconds / (double) state.iterations() * 1000.0;
    state.counters["vsBareQuad"] = previewSeconds / bareSeconds;
}
BENCHMARK (BM_PreviewWindow256Slices)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (4);

int main (int argc, char** argv)
{
    // Senders of our own, so a test run or a real sender on this machine is never met.
    ::setenv ("KORVANTIS_SHARED_FRAME_SCOPE", ("bench" + juce::String ((int) ::getpid())).toRawUTF8(), 1);

    return benchMain::runWithGui (argc, argv);
}
