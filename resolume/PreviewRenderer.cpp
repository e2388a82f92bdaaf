/*
 * Draws the preview on the GL thread. The composition is received over Spout into a shared texture
 * and drawn by the slice mesh, or a message picture stands in when no sized composition arrives.
 * The background guide is blended on top. When Spout or NDI output is on, the picture is drawn
 * into an offscreen frame buffer first, then copied out and to the window, which also gets its
 * overlays. Other threads hand over meshes, overlays and switches, and the message thread draws
 * the message picture that render asks for. initialise must run in each new context before render,
 * and releaseGLObjects zeroes every GL name so the next context starts afresh.
 */
#include "resolume/PreviewRenderer.h"

#include "platform/NdiSend.h"
#include "platform/Spout.h"
#include "platform/spoutSenderNames.h"

#include <iostream>

using namespace juce::gl;

namespace
{
    // The texture the composition is received into; shared like the Spout objects.
    GLuint compositionTexture = 0;

    // The position passes straight through as clip coordinates, so mesh vertices must already be
    // in normalised device coordinates.
    const char* const vertexShaderSource = R"(#version 410 core
layout (location = 0) in vec2 vPosition;
layout (location = 1) in vec2 vUV;
out vec2 UV;
void main()
{
    gl_Position = vec4 (vPosition, 0.0, 1.0);
    UV = vUV;
}
)";

    // All four channels are scaled by Opacity, so a premultiplied picture fades in colour and
    // alpha together.
    const char* const fragmentShaderSource = R"(#version 410 core
in vec2 UV;
out vec4 FragColor;
uniform sampler2D tex;
uniform float Opacity;
void main()
{
    FragColor = texture (tex, UV) * Opacity;
}
)";

    // Four x, y, u, v vertices; the indices split the quad into triangles 0-1-2 and 2-3-0.
    void fillQuad (PreviewMesh& quad, std::initializer_list<float> vertices)
    {
        quad.vertices = vertices;
        quad.indices = { 0, 1, 2, 2, 3, 0 };
    }

    // Acts on whatever texture is bound to GL_TEXTURE_2D at the time.
    void setNearestFiltering()
    {
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // The name is zeroed even when nothing was deleted, so zero always means no texture here.
    void deleteTexture (GLuint& texture)
    {
        if (texture != 0)
            glDeleteTextures (1, &texture);

        texture = 0;
    }

    // Uploads a picture with its top row first, so v = 0 samples its top.
    void uploadImage (GLuint& texture, const juce::Image& picture, int maxTextureSize)
    {
        // ARGB gives every picture the four-byte pixels that the BGRA upload below reads.
        auto image = picture.convertedToFormat (juce::Image::ARGB);

        // A picture larger than the GL limit on either side is scaled down in proportion; a limit
        // of 0 leaves it at full size.
        if (maxTextureSize > 0 && (image.getWidth() > maxTextureSize || image.getHeight() > maxTextureSize))
        {
            auto size = PreviewRenderer::clampOutputSize (image.getWidth(), image.getHeight(), maxTextureSize);
            image = image.rescaled (size.getWidth(), size.getHeight());
        }

        image = juce::SoftwareImageType().convert (image);

        if (texture == 0)
            glGenTextures (1, &texture);

        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        glBindTexture (GL_TEXTURE_2D, texture);
        setNearestFiltering();
        glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
        // The row length comes from the bitmap's line stride, so padded rows are read correctly;
        // it is reset to 0 afterwards so later uploads are unaffected.
        glPixelStorei (GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, image.getWidth(), image.getHeight(), 0,
                      GL_BGRA, GL_UNSIGNED_BYTE, pixels.data);
        glPixelStorei (GL_UNPACK_ROW_LENGTH, 0);
    }

    GLuint compileShader (GLenum type, const char* source, const char* failureText)
    {
        auto shader = glCreateShader (type);
        glShaderSource (shader, 1, &source, nullptr);
        glCompileShader (shader);

        GLint compiled = 0;
        glGetShaderiv (shader, GL_COMPILE_STATUS, &compiled);

        if (compiled != 0)
            return shader;

        // The log is cut to 512 bytes. The failed shader is deleted and 0 returned, which callers
        // treat as no shader.
        char log[512] = {};
        glGetShaderInfoLog (shader, sizeof (log), nullptr, log);
        std::cout << failureText << log << std::endl;
        glDeleteShader (shader);
        return 0;
    }
}

// Returns 0 on any compile or link failure and deletes every object made along the way; with
// program 0, drawing clears the target and stops.
std::uint32_t createPreviewShaderProgram()
{
    auto vertexShader = compileShader (GL_VERTEX_SHADER, vertexShaderSource, "ERROR::SHADER::VERTEX::COMPILATION_FAILED\n");

    if (vertexShader == 0)
        return 0;

    auto fragmentShader = compileShader (GL_FRAGMENT_SHADER, fragmentShaderSource, "ERROR::SHADER::FRAGMENT::COMPILATION_FAILED\n");

    if (fragmentShader == 0)
    {
        glDeleteShader (vertexShader);
        return 0;
    }

    auto program = glCreateProgram();
    glAttachShader (program, vertexShader);
    glAttachShader (program, fragmentShader);
    glLinkProgram (program);
    // The linked program keeps what it needs, so the shaders can be deleted at once.
    glDeleteShader (vertexShader);
    glDeleteShader (fragmentShader);

    GLint linked = 0;
    glGetProgramiv (program, GL_LINK_STATUS, &linked);

    if (linked == 0)
    {
        char log[512] = {};
        glGetProgramInfoLog (program, sizeof (log), nullptr, log);
        std::cout << "ERROR::SHADER::LINK_FAILED\n" << log << std::endl;
        glDeleteProgram (program);
        return 0;
    }

    return program;
}

//==============================================================================
PreviewRenderer::PreviewRenderer() = default;

PreviewRenderer::~PreviewRenderer()
{
    // The owner shuts the GL context down first, which released every GL object
    // and both senders; only a sender made without a context could be left.
    if (ndiSender != nullptr)
        NDIlib_send_destroy (ndiSender);
}

// Function-local statics: one receiver and one sender for the whole process, shared by every
// PreviewRenderer, like compositionTexture.
platform::Spout& PreviewRenderer::getSpoutReceiver()
{
    static platform::Spout receiver;
    return receiver;
}

platform::Spout& PreviewRenderer::getSpoutSender()
{
    static platform::Spout sender;
    return sender;
}

void PreviewRenderer::initialise()
{
    const juce::ScopedLock sl (lock);
    frameRequested = true;

    // The window quad shows a frame-buffer texture upright, with v = 1 at the top. The NDI quad
    // turns it over, so the picture's top lands in the first row glReadPixels returns.
    fillQuad (windowQuad, { -1, 1, 0, 1,   1, 1, 1, 1,   1, -1, 1, 0,   -1, -1, 0, 0 });
    fillQuad (ndiQuad,    { -1, -1, 0, 1,  1, -1, 1, 1,  1, 1, 1, 0,    -1, 1, 0, 0 });
    // The message picture is uploaded top row first (v = 0 at its top), so the NDI quad's layout,
    // with v = 0 at y = +1, shows it upright.
    messageQuad.vertices = ndiQuad.vertices;
    messageQuad.indices = ndiQuad.indices;

    // The core profile draws nothing without a vertex array of our own.
    glGenVertexArrays (1, &vertexArray);
    glBindVertexArray (vertexArray);

    for (auto* quad : { &windowQuad, &ndiQuad, &messageQuad })
    {
        quad->createBuffersIfNeeded();
        quad->upload();
    }

    program = createPreviewShaderProgram();

    if (program != 0)
    {
        texLocation = glGetUniformLocation (program, "tex");
        opacityLocation = glGetUniformLocation (program, "Opacity");
    }

    // This limit caps the output size in render and every picture in uploadImage.
    glGetIntegerv (GL_MAX_TEXTURE_SIZE, &maxTextureSize);

    receiverName = compositionSenderName;
    auto& receiver = getSpoutReceiver();
    receiver.SetReceiverName (receiverName.toRawUTF8());

    // The adapter is only applied when FindNVIDIA succeeds.
    int adapter = -1;

    if (receiver.FindNVIDIA (adapter))
        receiver.SetPreferredAdapter (adapter);

    // Created without storage; receiveComposition allocates it once the receiver reports an
    // update.
    glGenTextures (1, &compositionTexture);

    // Whatever was handed over before this context existed is uploaded into it.
    meshesDirty = true;
}

// Copies only vertex, index and picture data, never GL names, so it can run off the GL thread;
// uploadMeshes sends the data up in the next frame. Negative sizes become 0, and render then just
// clears.
void PreviewRenderer::setMeshes (const PreviewMesh& sliceMesh, const PreviewBackground& newGuide, int width, int height)
{
    const juce::ScopedLock sl (lock);

    slices.vertices = sliceMesh.vertices;
    slices.indices = sliceMesh.indices;
    guide.image = newGuide.image;
    guide.opacity = newGuide.opacity;
    guide.mesh.vertices = newGuide.mesh.vertices;
    guide.mesh.indices = newGuide.mesh.indices;
    outputWidth = juce::jmax (0, width);
    outputHeight = juce::jmax (0, height);
    meshesDirty = true;
    frameRequested = true;
}

void PreviewRenderer::setWindowOverlay (int index, const juce::Image& picture, juce::Rectangle<float> area, float opacity)
{
    // Out-of-range indices are ignored before the lock is taken.
    if (! juce::isPositiveAndBelow (index, (int) numWindowOverlays))
        return;

    const juce::ScopedLock sl (lock);
    auto& overlay = overlays[(size_t) index];

    // An empty area hides the overlay, and an invalid picture also clears the area, so
    // getWindowOverlayArea reports nothing for a hidden overlay.
    overlay.image = area.isEmpty() ? juce::Image() : picture;
    overlay.area = overlay.image.isValid() ? area : juce::Rectangle<float>();
    overlay.opacity = opacity;

    // In the window's device coordinates (y up), the picture's top row at the top.
    auto left = area.getX() * 2.0f - 1.0f, right = area.getRight() * 2.0f - 1.0f;
    auto top = 1.0f - area.getY() * 2.0f, bottom = 1.0f - area.getBottom() * 2.0f;
    // Example: x 0.25 to 0.75 gives left -0.5 and right 0.5; y 0 to 0.5 gives top 1 and bottom 0.
    fillQuad (overlay.quad, { left, top, 0, 0,   right, top, 1, 0,   right, bottom, 1, 1,   left, bottom, 0, 1 });
    overlay.dirty = true;
    frameRequested = true;
}

// This runs without the lock, and an unknown output returns before a frame is requested.
void PreviewRenderer::setOutputEnabled (int output, bool enabled)
{
    switch (output)
    {
        case spoutOutput:   spoutOn = enabled; break;
        case windowOutput:  windowOn = enabled; break;
        case ndiOutput:     ndiOn = enabled; break;
        default:            return;
    }

    frameRequested = true;
}

// Frames run continuously while Spout or NDI output is on or the composition sender exists.
// Otherwise a frame comes only when the composition appears or goes away, or on request. exchange
// reads and clears in one step, so each change or request yields one frame.
bool PreviewRenderer::needsNewFrame()
{
    const bool compositionThere = platform::spoutSenderNames().FindSenderName (compositionSenderName);
    const bool compositionCameOrWent = compositionThere != compositionWasThere.exchange (compositionThere);
    const bool requested = frameRequested.exchange (false);

    return spoutOn || ndiOn || compositionThere || compositionCameOrWent || requested;
}

bool PreviewRenderer::isOutputEnabled (int output) const
{
    switch (output)
    {
        case spoutOutput:   return spoutOn;
        case windowOutput:  return windowOn;
        case ndiOutput:     return ndiOn;
        default:            return false;
    }
}

juce::Rectangle<int> PreviewRenderer::getOutputSize() const
{
    const juce::ScopedLock sl (lock);
    return { outputWidth, outputHeight };
}

float PreviewRenderer::getGuideOpacity() const
{
    const juce::ScopedLock sl (lock);
    return guide.opacity;
}

juce::Image PreviewRenderer::getGuideImage() const
{
    const juce::ScopedLock sl (lock);
    return guide.image;
}

int PreviewRenderer::getNumSliceIndices() const
{
    const juce::ScopedLock sl (lock);
    return (int) slices.indices.size();
}

juce::Image PreviewRenderer::getWindowOverlayImage (int index) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, (int) numWindowOverlays) ? overlays[(size_t) index].image : juce::Image();
}

juce::Rectangle<float> PreviewRenderer::getWindowOverlayArea (int index) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, (int) numWindowOverlays) ? overlays[(size_t) index].area : juce::Rectangle<float>();
}

juce::String PreviewRenderer::getMessageText() const
{
    const juce::ScopedLock sl (lock);
    return messageText;
}

//==============================================================================
juce::String PreviewRenderer::chooseMessage (bool senderRegistered, unsigned int senderWidth, unsigned int senderHeight)
{
    // Non-zero width and height mean a usable composition, so no message. An unregistered sender
    // gives noInputMessage, a 0 × 0 size gives noTextureMessage, and a size with only one side 0
    // gives unknownErrorMessage.
    if (senderWidth != 0 && senderHeight != 0)
        return {};

    if (! senderRegistered)
        return noInputMessage;

    return senderWidth == 0 && senderHeight == 0 ? noTextureMessage : unknownErrorMessage;
}

float PreviewRenderer::messageFontHeight (int width, int height)
{
    // Example: 1920 × 1080 gives 1080 / 15 = 72.
    return (float) juce::jmin (width, height) / 15.0f;
}

juce::Rectangle<int> PreviewRenderer::messageTextArea (int width, int height)
{
    // The margin is twice the font height. At 1920 × 1080 it is 144, leaving a 1632 × 792 text
    // area; the sides never go below 0.
    auto margin = (int) (2.0f * messageFontHeight (width, height));
    return { margin, margin, juce::jmax (0, width - 2 * margin), juce::jmax (0, height - 2 * margin) };
}

juce::Image PreviewRenderer::drawMessageImage (const juce::String& text, int width, int height)
{
    // Runs on the message thread only. The image is at least 1 × 1, so it is valid even for a zero
    // size.
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (juce::FontOptions (messageFontHeight (width, height), juce::Font::bold | juce::Font::italic)));
    // The text is centred in the margin-bounded area, in up to 10 lines.
    g.drawFittedText (text, messageTextArea (width, height), juce::Justification::centred, 10);
    return image;
}

juce::Rectangle<int> PreviewRenderer::clampOutputSize (int width, int height, int maxSize)
{
    if (width <= 0 || height <= 0)
        return {};

    // A maxSize of 0 or less means no limit.
    if (maxSize <= 0 || (width <= maxSize && height <= maxSize))
        return { width, height };

    // The larger side is scaled to maxSize in proportion. Example: 8000 × 2000 with a limit of
    // 4096 gives 4096 × 1024, and each side stays within 1 to maxSize.
    auto scale = (double) maxSize / (double) juce::jmax (width, height);
    return { juce::jlimit (1, maxSize, (int) (width * scale)), juce::jlimit (1, maxSize, (int) (height * scale)) };
}

//==============================================================================
void PreviewRenderer::render()
{
    // The lock is held for the whole frame, so setters on other threads wait until it ends.
    const juce::ScopedLock sl (lock);
    ++framesDrawn;

    // The switches are read once, so the whole frame sees one consistent set.
    const bool spout = spoutOn, ndi = ndiOn, window = windowOn;
    // Senders are released before the vertex-array check, so an output switched off is let go even
    // without a GL setup.
    releaseOutputsSwitchedOff (spout, ndi);

    // vertexArray is 0 before initialise and after releaseGLObjects, when nothing can be drawn.
    if (vertexArray == 0)
        return;

    glBindVertexArray (vertexArray);
    receiveComposition();

    auto size = clampOutputSize (outputWidth, outputHeight, maxTextureSize);

    // Nothing to draw at 0 x 0 (no frame buffer, no message picture can be made).
    if (size.isEmpty())
    {
        glClearColor (0, 0, 0, 0);
        glClear (GL_COLOR_BUFFER_BIT);
        return;
    }

    // The clamped size is stored back, so the frame buffer, the message picture and later frames
    // all use it.
    outputWidth = size.getWidth();
    outputHeight = size.getHeight();

    auto& receiver = getSpoutReceiver();

    // A composition with both sides non-zero feeds the slices. Otherwise updateMessage picks a
    // message and reports whether its picture is on a texture yet.
    if (receiver.GetSenderWidth() != 0 && receiver.GetSenderHeight() != 0)
    {
        slices.texture = compositionTexture;
        messageText.clear();
    }
    else if (! updateMessage())
    {
        // The first picture of the message is not made yet: rather than an
        // empty frame, nothing is drawn or sent until it is.
        glClearColor (0, 0, 0, 0);
        glClear (GL_COLOR_BUFFER_BIT);
        return;
    }

    // Meshes are uploaded only after this point, so a frame that returned early leaves meshesDirty
    // set for the next.
    if (meshesDirty)
        uploadMeshes();

    // The window's viewport is saved before the offscreen pass changes it; drawToWindow restores
    // it.
    GLint viewport[4] = {};
    glGetIntegerv (GL_VIEWPORT, viewport);

    auto offscreen = spout || ndi;

    if (offscreen)
    {
        // The frame buffer is remade whenever the output size changes.
        if (! frameBuffer.isValid() || frameBuffer.getWidth() != outputWidth || frameBuffer.getHeight() != outputHeight)
            frameBuffer.initialise (*juce::OpenGLContext::getCurrentContext(), outputWidth, outputHeight);

        frameBuffer.makeCurrentRenderingTarget();
        glViewport (0, 0, frameBuffer.getWidth(), frameBuffer.getHeight());
    }

    // Without an offscreen target, this draws straight into the window.
    drawPicture();

    if (offscreen)
    {
        frameBuffer.releaseAsRenderingTarget();

        if (ndi)
            sendToNdi();

        if (spout)
            sendToSpout();

        // The window gets the frame buffer's picture through windowQuad, because the picture went
        // offscreen.
        if (window)
            drawToWindow (viewport);
    }

    if (window)
        drawWindowOverlays();

    glBindTexture (GL_TEXTURE_2D, 0);
}

void PreviewRenderer::releaseOutputsSwitchedOff (bool spout, bool ndi)
{
    // A set sender name means a Spout sender was registered.
    if (! spout && spoutSenderName != nullptr)
    {
        getSpoutSender().ReleaseSender();
        spoutSenderName.reset();
    }

    if (! ndi && ndiSender != nullptr)
    {
        NDIlib_send_destroy (ndiSender);
        ndiSender = nullptr;
    }
}

void PreviewRenderer::receiveComposition()
{
    auto& receiver = getSpoutReceiver();

    // On an update, storage is reallocated at the sender's current size before the texture is
    // received.
    if (receiver.IsUpdated())
    {
        glBindTexture (GL_TEXTURE_2D, compositionTexture);
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei) receiver.GetSenderWidth(), (GLsizei) receiver.GetSenderHeight(),
                      0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        setNearestFiltering();
    }

    receiver.ReceiveTexture (compositionTexture, GL_TEXTURE_2D, false, 0);
}

bool PreviewRenderer::updateMessage()
{
    auto& receiver = getSpoutReceiver();
    // The name lookup tells a missing sender apart from a registered sender that reports no size.
    auto registered = platform::spoutSenderNames().FindSenderName (receiverName.toRawUTF8());
    messageText = chooseMessage (registered, receiver.GetSenderWidth(), receiver.GetSenderHeight());

    const juce::Rectangle<int> size (outputWidth, outputHeight);

    // A picture of another text or size is shown until the message thread
    // has made the right one, a frame or two later.
    if (messageImageText != messageText || messageImage.getBounds() != size)
    {
        // makeRequestedMessageImage reads these under the lock on the message thread.
        requestedMessageText = messageText;
        requestedMessageSize = size;
        messageRequested = true;
    }
    else
    {
        // The shown picture already matches, so any pending request is cancelled.
        messageRequested = false;
    }

    // The picture is re-uploaded only when the message thread made a new one, or after the texture
    // was deleted.
    if (messageImage.isValid() && (messageQuad.texture == 0 || messageImage != uploadedMessageImage))
    {
        uploadImage (messageQuad.texture, messageImage, maxTextureSize);
        uploadedMessageImage = messageImage;
    }

    // Returns false only until a message picture has reached a texture.
    return messageQuad.texture != 0;
}

void PreviewRenderer::makeRequestedMessageImage()
{
    // Returns at once when nothing has been asked for.
    if (! messageRequested)
        return;

    juce::String text;
    juce::Rectangle<int> size;

    {
        const juce::ScopedLock sl (lock);
        text = requestedMessageText;
        size = requestedMessageSize;
    }

    // Laid out without the lock, which the render thread holds for whole frames.
    auto image = drawMessageImage (text, size.getWidth(), size.getHeight());

    const juce::ScopedLock sl (lock);
    messageImage = image;
    messageImageText = text;
    // If render asked for another text or size meanwhile, the request stays set and the next call
    // draws again.
    messageRequested = requestedMessageText != text || requestedMessageSize != size;
    // A frame is requested, so the new picture shows even when no output keeps frames running.
    frameRequested = true;
}

void PreviewRenderer::uploadMeshes()
{
    // Each mesh goes up on its own, so an empty slice list still replaces
    // the old slices and the guide still arrives without any slice.
    slices.createBuffersIfNeeded();
    slices.upload();

    // Without a valid picture the guide buffers are left as they were; drawPicture checks
    // guide.image and skips them.
    if (guide.image.isValid())
    {
        // An unchanged picture is not sent again, and texture 0 means a new context needs it.
        if (guide.image != uploadedGuideImage || guide.mesh.texture == 0)
        {
            uploadImage (guide.mesh.texture, guide.image, maxTextureSize);
            uploadedGuideImage = guide.image;
        }

        guide.mesh.createBuffersIfNeeded();
        guide.mesh.upload();
    }

    meshesDirty = false;
}

void PreviewRenderer::drawPicture()
{
    glClearColor (0, 0, 0, 0);
    glClear (GL_COLOR_BUFFER_BIT);

    // Without a program, the cleared target is all that is drawn.
    if (program == 0)
        return;

    // Slices replace what lies under them (smaller ones are drawn last, on
    // top), so they need no blending, which would read every covered pixel back.
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_BLEND);
    glUseProgram (program);
    glActiveTexture (GL_TEXTURE0);
    glUniform1i (texLocation, 0);
    glUniform1f (opacityLocation, 1.0f);

    // While a message shows, neither slices nor guide are drawn.
    if (messageText.isNotEmpty())
    {
        messageQuad.draw();
        return;
    }

    slices.draw();

    // The shader scales colour and alpha alike, so the guide lies over the
    // slices at its opacity; a hidden guide (opacity 0) would leave every
    // pixel as it is, so it is not drawn at all.
    if (guide.image.isValid() && guide.opacity > 0.0f)
    {
        glEnable (GL_BLEND);
        // Result = source + destination × (1 − source alpha). At opacity 0.5 an opaque guide pixel
        // gives half guide and half slice.
        glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUniform1f (opacityLocation, guide.opacity);
        guide.mesh.draw();
        glDisable (GL_BLEND);
    }
}

// The frame-buffer texture is owned elsewhere, so it is set on the quad afresh for each draw.
void PreviewRenderer::drawQuad (PreviewMesh& quad, std::uint32_t texture, float opacity)
{
    if (program == 0)
        return;

    // A copy of a finished picture onto a cleared target: nothing to blend.
    glDisable (GL_BLEND);
    glUseProgram (program);
    glActiveTexture (GL_TEXTURE0);
    glUniform1i (texLocation, 0);
    glUniform1f (opacityLocation, opacity);
    quad.texture = texture;
    quad.draw();
}

void PreviewRenderer::drawWindowOverlays()
{
    if (program == 0)
        return;

    for (auto& overlay : overlays)
    {
        if (! overlay.image.isValid())
            continue;

        // Uploaded once per change: setWindowOverlay sets dirty, and texture 0 means a new
        // context.
        if (overlay.dirty || overlay.quad.texture == 0)
        {
            uploadImage (overlay.quad.texture, overlay.image, maxTextureSize);
            overlay.quad.createBuffersIfNeeded();
            overlay.quad.upload();
            overlay.dirty = false;
        }

        // The picture is premultiplied: it lies over the frame by its own alpha.
        glEnable (GL_BLEND);
        glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram (program);
        glActiveTexture (GL_TEXTURE0);
        glUniform1i (texLocation, 0);
        glUniform1f (opacityLocation, overlay.opacity);
        overlay.quad.draw();
        glDisable (GL_BLEND);
    }
}

void PreviewRenderer::sendToNdi()
{
    // The first call only creates the sender; frames go out from the next call on.
    if (ndiSender == nullptr)
    {
        NDIlib_send_create_t settings;
        settings.p_ndi_name = previewSenderName;
        settings.p_groups = nullptr;
        settings.clock_video = true;
        settings.clock_audio = false;
        ndiSender = NDIlib_send_create (&settings);
        return;
    }

    // No reading back while no receiver is connected.
    if (NDIlib_send_get_no_connections (ndiSender, 1) < 1)
        return;

    auto width = frameBuffer.getWidth(), height = frameBuffer.getHeight();

    // A second frame buffer holds the turned copy, so the main one stays as it is for Spout and
    // the window.
    if (! ndiFrameBuffer.isValid() || ndiFrameBuffer.getWidth() != width || ndiFrameBuffer.getHeight() != height)
        ndiFrameBuffer.initialise (*juce::OpenGLContext::getCurrentContext(), width, height);

    ndiFrameBuffer.makeCurrentRenderingTarget();
    glViewport (0, 0, width, height);
    glClearColor (0, 0, 0, 0);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The turned quad puts the picture's top into the first row read back.
    drawQuad (ndiQuad, frameBuffer.getTextureID(), 1.0f);

    // Four bytes per pixel in packed rows: 1280 × 720 needs 3,686,400 bytes.
    readBackBuffer.resize ((std::size_t) width * (std::size_t) height * 4);
    glPixelStorei (GL_PACK_ALIGNMENT, 4);
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBackBuffer.data());

    NDIlib_video_frame_v2_t frame;
    frame.xres = width;
    frame.yres = height;
    frame.FourCC = NDIlib_FourCC_video_type_RGBA;
    frame.frame_rate_N = 30000;
    frame.frame_rate_D = 1001;
    frame.picture_aspect_ratio = 0.0f;
    frame.frame_format_type = NDIlib_frame_format_type_progressive;
    frame.timecode = NDIlib_send_timecode_synthesize;
    frame.p_data = readBackBuffer.data();
    frame.line_stride_in_bytes = 0;
    frame.p_metadata = nullptr;
    frame.timestamp = 0;
    NDIlib_send_send_video_v2 (ndiSender, &frame);

    ndiFrameBuffer.releaseAsRenderingTarget();
}

void PreviewRenderer::sendToSpout()
{
    auto& sender = getSpoutSender();

    // The first call only registers the name; textures go out from the next call on.
    if (spoutSenderName == nullptr)
    {
        sender.SetSenderName (previewSenderName);
        spoutSenderName = std::make_unique<juce::String> (previewSenderName);
        return;
    }

    // Another sender holding the name means ours was registered under a
    // numbered one, which no receiver looks for: send nothing.
    if (juce::String::fromUTF8 (sender.GetSenderName()) == *spoutSenderName)
        sender.SendTexture (frameBuffer.getTextureID(), GL_TEXTURE_2D,
                            (unsigned int) frameBuffer.getWidth(), (unsigned int) frameBuffer.getHeight(), true, 0);
}

// viewport is the one render saved before the offscreen pass changed it.
void PreviewRenderer::drawToWindow (const GLint* viewport)
{
    glClearColor (0, 0, 0, 0);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport (viewport[0], viewport[1], viewport[2], viewport[3]);
    drawQuad (windowQuad, frameBuffer.getTextureID(), 1.0f);
}

//==============================================================================
void PreviewRenderer::shutdown()
{
    // Under the lock, so no frame runs while everything is torn down.
    const juce::ScopedLock sl (lock);

    releaseGLObjects();

    getSpoutReceiver().ReleaseReceiver();

    if (spoutSenderName != nullptr)
    {
        getSpoutSender().ReleaseSender();
        spoutSenderName.reset();
    }

    if (ndiSender != nullptr)
    {
        NDIlib_send_destroy (ndiSender);
        ndiSender = nullptr;
    }
}

void PreviewRenderer::releaseGLObjects()
{
    // A new context (the preview moved between the side bar and its window)
    // starts from nothing: every name is zeroed and everything uploaded again.
    for (auto* mesh : { &slices, &guide.mesh, &windowQuad, &ndiQuad, &messageQuad })
        mesh->releaseBuffers();

    for (auto& overlay : overlays)
    {
        overlay.quad.releaseBuffers();
        deleteTexture (overlay.quad.texture);
        overlay.dirty = true;
    }

    // The guide and message textures are ours; the others belong to the
    // frame buffers and the shared composition texture.
    deleteTexture (guide.mesh.texture);
    deleteTexture (messageQuad.texture);
    // These names belong to the frame buffers or the composition texture, so they are only zeroed
    // here.
    slices.texture = windowQuad.texture = ndiQuad.texture = 0;
    deleteTexture (compositionTexture);
    uploadedGuideImage = {};
    uploadedMessageImage = {};
    messageText.clear();

    if (program != 0)
        glDeleteProgram (program);

    program = 0;
    // The uniform locations are zeroed with the program they came from.
    texLocation = opacityLocation = 0;

    if (vertexArray != 0)
        glDeleteVertexArrays (1, &vertexArray);

    vertexArray = 0;
    frameBuffer.release();
    ndiFrameBuffer.release();
    // Forces uploadMeshes in the next context, which sends up the vertex data still kept here.
    meshesDirty = true;
}
