#pragma once

#include "resolume/PreviewBackground.h"
#include "resolume/PreviewMesh.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>

struct NDIlib_send_instance_type;

namespace platform
{
    class Spout;
}

// Draws the received composition through the slice mesh, with the guide over
// it, and publishes the picture in the window, as a Spout sender and as an
// NDI source. initialise, render and shutdown run on the OpenGL thread with the
// context active; setMeshes and setOutputEnabled are called from the message thread.
class PreviewRenderer
{
public:
    enum Output
    {
        spoutOutput = 0,
        windowOutput = 1,
        ndiOutput = 2
    };

    static constexpr const char* compositionSenderName = "Arena - Composition";
    static constexpr const char* previewSenderName = "Korvantis - Preview";

    static constexpr const char* noInputMessage =
        "No input found!\n\nPlease enable Texture Sharing in Resolume via\nOutput > Texture Sharing (Spout)";
    static constexpr const char* noTextureMessage =
        "No texture received!\n\nPlease make sure Korvantis and Resolume are both set to High Performance in Windows Settings > Display > Graphics";
    static constexpr const char* unknownErrorMessage = "An unkwown error occured...";

    PreviewRenderer();
    ~PreviewRenderer();

    void initialise();
    void render();
    void shutdown();

    void setMeshes (const PreviewMesh& sliceMesh, const PreviewBackground& guide, int width, int height);
    void setOutputEnabled (int output, bool enabled);

    // Pictures (premultiplied, as juce::Image holds them) drawn over the
    // window output only, never sent to Spout or NDI, each over an area given
    // in fractions of the window's width and height (top-left origin): the
    // window's own controls, since its context paints no components. An
    // invalid picture or an empty area draws nothing.
    enum WindowOverlay
    {
        closeButtonOverlay = 0,
        cornerResizerOverlay = 1,
        numWindowOverlays = 2
    };

    void setWindowOverlay (int overlay, const juce::Image& picture, juce::Rectangle<float> areaOfWindow, float opacity);

    // Called once per display frame on the message thread, before
    // needsNewFrame: lays out the message picture the render thread asked
    // for. The framework lays text out only on the message thread (its text
    // layout reads the display language through setlocale, which no two
    // threads may call at once), so the render thread only uploads it.
    void makeRequestedMessageImage();

    // Asked once per display frame on the message thread: whether a new frame
    // could differ from the last one drawn. True while the Spout or NDI output
    // is on (other programs read them as streams) or a composition sender is
    // there (its frames keep coming), once when that sender comes or goes,
    // and once after new meshes, a switched output or a new GL context. An
    // idle preview (only the message in the window) thus draws nothing.
    bool needsNewFrame();

    //==============================================================================
    // What the renderer holds now, for its owners and tests.
    bool isOutputEnabled (int output) const;
    juce::Rectangle<int> getOutputSize() const;
    float getGuideOpacity() const;
    juce::Image getGuideImage() const;
    int getNumSliceIndices() const;
    juce::String getMessageText() const;
    juce::Image getWindowOverlayImage (int overlay) const;
    juce::Rectangle<float> getWindowOverlayArea (int overlay) const;

    int getNumFramesDrawn() const noexcept    { return framesDrawn; }

    //==============================================================================
    // The message shown while no composition can be drawn (empty when it can).
    static juce::String chooseMessage (bool senderRegistered, unsigned int senderWidth, unsigned int senderHeight);
    static float messageFontHeight (int width, int height);
    static juce::Rectangle<int> messageTextArea (int width, int height);
    // Message thread only: it lays text out.
    static juce::Image drawMessageImage (const juce::String& text, int width, int height);

    // The output size the GL limit allows: both sides scaled down alike when one is too large.
    static juce::Rectangle<int> clampOutputSize (int width, int height, int maxTextureSize);

    // The shared receiver of the composition and the shared preview sender (one each per process).
    static platform::Spout& getSpoutReceiver();
    static platform::Spout& getSpoutSender();

private:
    void releaseOutputsSwitchedOff (bool spoutOn, bool ndiOn);
    void receiveComposition();
    bool updateMessage();
    void uploadMeshes();
    void drawPicture();
    void sendToNdi();
    void sendToSpout();
    void drawToWindow (const GLint* viewport);
    void drawQuad (PreviewMesh& quad, std::uint32_t texture, float opacity);
    void drawWindowOverlays();
    void releaseGLObjects();

    PreviewMesh slices, windowQuad, ndiQuad, messageQuad;
    PreviewBackground guide;
    int outputWidth = 0, outputHeight = 0;
    juce::CriticalSection lock;
    bool meshesDirty = false;
    std::atomic<bool> spoutOn { false }, windowOn { false }, ndiOn { false };
    std::atomic<bool> frameRequested { true }, compositionWasThere { false };
    std::atomic<int> framesDrawn { 0 };
    std::uint32_t program = 0;
    GLint texLocation = 0, opacityLocation = 0;
    juce::OpenGLFrameBuffer frameBuffer, ndiFrameBuffer;
    juce::String receiverName { "Nothing" };
    std::unique_ptr<juce::String> spoutSenderName;
    NDIlib_send_instance_type* ndiSender = nullptr;
    juce::String messageText;

    // The message picture: asked for by the render thread, made on the
    // message thread, uploaded by the render thread.
    juce::String requestedMessageText;
    juce::Rectangle<int> requestedMessageSize;
    std::atomic<bool> messageRequested { false };
    juce::Image messageImage, uploadedMessageImage;
    juce::String messageImageText;

    struct Overlay
    {
        PreviewMesh quad;
        juce::Image image;
        juce::Rectangle<float> area;
        float opacity = 1.0f;
        bool dirty = false;
    };

    std::array<Overlay, numWindowOverlays> overlays;

    GLuint vertexArray = 0;
    GLint maxTextureSize = 0;
    juce::Image uploadedGuideImage;
    std::vector<std::uint8_t> readBackBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewRenderer)
};

// Compiles and links the preview shader; 0 on failure, with the log on standard output.
std::uint32_t createPreviewShaderProgram();
