// One preview frame at 1920 x 1080 with 256 slices, against the cheapest
// frame the same GL context can show: one full-screen textured quad.
//
// Both draw into the same 1920 x 1080 frame buffer of a JUCE OpenGL 4.1 core
// context (the one the preview asks for), on that context's thread. Each
// timed frame ends with glFinish, so the time is what the GL took to draw it,
// not how fast the calls were queued. The preview frame is the window-only
// path: the composition arrives from a local "Arena - Composition" sender
// and is drawn through a 16 x 16 grid of slightly turned slices (every
// fourth an ellipse) covering most of the output.
//
// Every preview benchmark also draws the bare quad in each iteration, timed
// on its own, so "vsBareQuad" (preview frame time / bare quad time) compares
// frames drawn moments apart under the same load.
//
// Needs a display with GLX, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" build-release/bench/PreviewRendererBench

#include "bench/PreviewBenchScene.h"
#include "platform/SharedFrame.h"
#include "resolume/PreviewMeshBuilder.h"
#include "resolume/PreviewRenderer.h"

// Xvfb has no window manager: this creates the atoms JUCE's windows need.
#include "tests/platform/XvfbWindowAtoms.cpp"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <chrono>
#include <cmath>
#include <unistd.h>

using namespace juce::gl;

namespace
{
    using namespace previewBenchScene;

    using Clock = std::chrono::steady_clock;

    double secondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    PreviewBackground guidePicture (float opacity)
    {
        PreviewBackground guide;
        guide.opacity = opacity;
        guide.image = juce::Image (juce::Image::ARGB, frameWidth, frameHeight, true, juce::SoftwareImageType());
        juce::Graphics g (guide.image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0, 0, juce::Colours::darkblue, frameWidth, frameHeight, false));
        g.fillAll();

        juce::Rectangle<float> area (0, 0, frameWidth, frameHeight);
        juce::Path outline;
        outline.addRectangle (area);
        PreviewMeshBuilder::appendSliceMesh (outline, {}, PreviewMeshBuilder::wholePictureOutline (frameWidth, frameHeight),
                                             area, frameWidth, frameHeight, guide.mesh.vertices, guide.mesh.indices);
        return guide;
    }

    //==============================================================================
    // A JUCE OpenGL context on a small desktop window; the benchmarks run on
    // its thread, drawing into a frame buffer of their own.
    class GLHost : private juce::OpenGLRenderer
    {
    public:
        GLHost()
        {
            context.setOpenGLVersionRequired (juce::OpenGLContext::openGL4_1);
            context.setRenderer (this);
            context.setComponentPaintingEnabled (false);
            context.setContinuousRepainting (false);
            window.setSize (64, 64);
            window.addToDesktop (0);
            window.setVisible (true);
            context.attachTo (window);

            auto end = juce::Time::getMillisecondCounter() + 10000;

            while (! created && juce::Time::getMillisecondCounter() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        ~GLHost() override
        {
            context.detach();
        }

        bool isReady() const    { return created; }

        void run (const std::function<void()>& work)
        {
            context.executeOnGLThread ([&] (juce::OpenGLContext&) { work(); }, true);
        }

        juce::OpenGLContext context;

    private:
        void newOpenGLContextCreated() override    { created = true; }
        void renderOpenGL() override                {}
        void openGLContextClosing() override        {}

        juce::Component window;
        std::atomic<bool> created { false };
    };

    //==============================================================================
    // The bare quad: the preview's own shader, one texture of the frame's
    // size, two triangles, no clear and no blending.
    class BareQuad
    {
    public:
        BareQuad()
        {
            glGenVertexArrays (1, &vertexArray);
            glBindVertexArray (vertexArray);
            program = createPreviewShaderProgram();

            quad.vertices = { -1, -1, 0, 1,   1, -1, 1, 1,   1, 1, 1, 0,   -1, 1, 0, 0 };
            quad.indices = { 0, 1, 2, 2, 3, 0 };
            quad.createBuffersIfNeeded();
            quad.upload();

            auto pixels = testPattern (frameWidth, frameHeight, 255);
            glGenTextures (1, &quad.texture);
            glBindTexture (GL_TEXTURE_2D, quad.texture);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, frameWidth, frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }

        ~BareQuad()
        {
            quad.releaseBuffers();
            glDeleteTextures (1, &quad.texture);
            glDeleteProgram (program);
            glDeleteVertexArrays (1, &vertexArray);
        }

        bool isValid() const    { return program != 0; }

        void draw()
        {
            glBindVertexArray (vertexArray);
            glDisable (GL_BLEND);
            glUseProgram (program);
            glActiveTexture (GL_TEXTURE0);
            glUniform1i (glGetUniformLocation (program, "tex"), 0);
            glUniform1f (glGetUniformLocation (program, "Opacity"), 1.0f);
            quad.draw();
        }

    private:
        GLuint vertexArray = 0, program = 0;
        PreviewMesh quad;
    };

    // The 1920 x 1080 frame both kinds of frame draw into.
    struct Target
    {
        explicit Target (juce::OpenGLContext& context)
        {
            valid = frameBuffer.initialise (context, frameWidth, frameHeight);
        }

        void bind()
        {
            frameBuffer.makeCurrentRenderingTarget();
            glViewport (0, 0, frameWidth, frameHeight);
        }

        juce::OpenGLFrameBuffer frameBuffer;
        bool valid = false;
    };

    template <typename Draw>
    double timeFrame (Target& target, Draw&& draw)
    {
        glFinish();
        auto start = Clock::now();
        target.bind();
        draw();
        glFinish();
        return secondsSince (start);
    }

    GLHost* host = nullptr;

    bool needHost (benchmark::State& state)
    {
        if (host != nullptr && host->isReady())
            return true;

        state.SkipWithError ("no OpenGL 4.1 context (run under a display with GLX)");
        return false;
    }

    // An in-process stand-in for Arena, publishing the composition.
    struct Composition
    {
        Composition()
        {
            published = publisher.open (PreviewRenderer::compositionSenderName) && publishFrame();
        }

        bool publishFrame()
        {
            return publisher.publish (pixels.data(), frameWidth, frameHeight);
        }

        std::vector<std::uint8_t> pixels = testPattern (frameWidth, frameHeight, 255);
        platform::SharedFramePublisher publisher { platform::SharedFrame::Channel::spout };
        bool published = false;
    };

    struct PreviewOptions
    {
        bool guide = false;
        bool newCompositionEveryFrame = false;
    };

    void runPreviewFrames (benchmark::State& state, PreviewOptions options)
    {
        if (! needHost (state))
            return;

        Composition arena;

        if (! arena.published)
        {
            state.SkipWithError ("could not publish the composition");
            return;
        }

        PreviewRenderer renderer;
        renderer.setMeshes (sliceMesh(), options.guide ? guidePicture (0.5f) : PreviewBackground(), frameWidth, frameHeight);
        renderer.setOutputEnabled (PreviewRenderer::windowOutput, true);

        double previewSeconds = 0, bareSeconds = 0;
        juce::String error;

        host->run ([&]
        {
            Target target (host->context);
            BareQuad bare;

            if (! target.valid || ! bare.isValid())
            {
                error = "could not make the frame buffer or the shader";
                return;
            }

            renderer.initialise();

            // The first frames receive the composition and upload the meshes.
            for (int i = 0; i < 3; ++i)
                timeFrame (target, [&] { renderer.render(); });

            if (renderer.getMessageText().isNotEmpty())
            {
                error = "the composition did not arrive: " + renderer.getMessageText().upToFirstOccurrenceOf ("\n", false, false);
            }
            else
            {
                for (auto _ : state)
                {
                    if (options.newCompositionEveryFrame)
                        arena.publishFrame(); // Arena's work, not ours: outside the timed frame

                    auto seconds = timeFrame (target, [&] { renderer.render(); });
                    state.SetIterationTime (seconds);
                    previewSeconds += seconds;
                    bareSeconds += timeFrame (target, [&] { bare.draw(); });
                }
            }

            renderer.shutdown();
        });

        if (error.isNotEmpty())
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        auto frames = (double) state.iterations();
        state.counters["bareQuad_ms"] = bareSeconds / frames * 1000.0;
        state.counters["vsBareQuad"] = previewSeconds / bareSeconds;
        state.counters["triangles"] = (double) renderer.getNumSliceIndices() / 3.0;
    }
}

// The reference on its own: one full-screen textured quad per frame.
static void BM_BareFullScreenQuad (benchmark::State& state)
{
    if (! needHost (state))
        return;

    host->run ([&]
    {
        Target target (host->context);
        BareQuad bare;

        for (auto _ : state)
            state.SetIterationTime (timeFrame (target, [&] { bare.draw(); }));
    });
}
BENCHMARK (BM_BareFullScreenQuad)->UseManualTime()->Unit (benchmark::kMillisecond);

// The composition standing still: the frame draws what was received before.
static void BM_PreviewFrame256Slices (benchmark::State& state)
{
    runPreviewFrames (state, {});
}
BENCHMARK (BM_PreviewFrame256Slices)->UseManualTime()->Unit (benchmark::kMillisecond);

// With a full-size guide picture drawn over the slices at half opacity.
static void BM_PreviewFrame256SlicesWithGuide (benchmark::State& state)
{
    runPreviewFrames (state, { true, false });
}
BENCHMARK (BM_PreviewFrame256SlicesWithGuide)->UseManualTime()->Unit (benchmark::kMillisecond);

// A new composition frame every time, as while Arena plays: the frame also
// receives it into the texture.
static void BM_PreviewFrame256SlicesNewComposition (benchmark::State& state)
{
    runPreviewFrames (state, { false, true });
}
BENCHMARK (BM_PreviewFrame256SlicesNewComposition)->UseManualTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // Senders of our own, so a test run or a real sender on this machine is never met.
    ::setenv ("KORVANTIS_SHARED_FRAME_SCOPE", ("bench" + juce::String ((int) ::getpid())).toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;

    {
        GLHost glHost;
        host = &glHost;
        benchmark::RunSpecifiedBenchmarks();
        host = nullptr;
    }

    benchmark::Shutdown();
    return 0;
}
