/*
 * Implements the NDI sending calls on top of a SharedFramePublisher. Create opens a publisher
 * under the source name and hands out the heap object as the opaque handle, which destroy deletes.
 * Connection counts poll the publisher, and RGBA frames are passed straight to its publish.
 */
#include "platform/NdiSend.h"

#include "platform/SharedFrame.h"

#include <chrono>
#include <thread>

struct NDIlib_send_instance_type
{
    platform::SharedFramePublisher publisher { platform::SharedFrame::Channel::ndi };
};

NDIlib_send_instance_t NDIlib_send_create (const NDIlib_send_create_t* settings)
{
    if (settings == nullptr || settings->p_ndi_name == nullptr)
        return nullptr;

    auto instance = std::make_unique<NDIlib_send_instance_type>();

    // When open fails, the unique_ptr frees the half-made instance and the caller gets null.
    if (! instance->publisher.open (juce::String::fromUTF8 (settings->p_ndi_name)))
        return nullptr;

    return instance.release();
}

void NDIlib_send_destroy (NDIlib_send_instance_t instance)
{
    delete instance;
}

int NDIlib_send_get_no_connections (NDIlib_send_instance_t instance, std::uint32_t timeoutMs)
{
    if (instance == nullptr)
        return 0;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    // Polls every 200 microseconds until a reader appears or the deadline passes; a timeout of 0
    // checks once.
    for (;;)
    {
        auto count = instance->publisher.getNumConnectedReaders();

        if (count > 0 || std::chrono::steady_clock::now() >= deadline)
            return count;

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

void NDIlib_send_send_video_v2 (NDIlib_send_instance_t instance, const NDIlib_video_frame_v2_t* frame)
{
    // Only RGBA frames are carried; anything else is dropped rather than misread.
    if (instance == nullptr || frame == nullptr || frame->p_data == nullptr
        || frame->FourCC != NDIlib_FourCC_video_type_RGBA)
        return;

    // The stride and the frame rate are passed on as they stand, together with the FourCC value.
    instance->publisher.publish (frame->p_data, frame->xres, frame->yres, frame->line_stride_in_bytes,
                                 frame->frame_rate_N, frame->frame_rate_D, (std::uint32_t) frame->FourCC);
}
