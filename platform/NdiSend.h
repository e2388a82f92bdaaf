#pragma once

#include <cstdint>

// The four NDI sending calls the preview makes, with the shapes of the NDI
// SDK's C interface. This build publishes the frames as SharedFrame segments
// of the NDI channel, so a local reader (the read-sender tool) receives them
// and counts as a connected receiver.

struct NDIlib_send_instance_type;
using NDIlib_send_instance_t = NDIlib_send_instance_type*;

struct NDIlib_send_create_t
{
    const char* p_ndi_name = nullptr;
    const char* p_groups = nullptr;
    bool clock_video = true;
    bool clock_audio = true;
};

constexpr std::uint32_t makeNdiFourCC (char a, char b, char c, char d)
{
    return (std::uint32_t) (std::uint8_t) a | ((std::uint32_t) (std::uint8_t) b << 8)
         | ((std::uint32_t) (std::uint8_t) c << 16) | ((std::uint32_t) (std::uint8_t) d << 24);
}

enum NDIlib_FourCC_video_type_e : std::uint32_t
{
    NDIlib_FourCC_video_type_RGBA = makeNdiFourCC ('R', 'G', 'B', 'A')
};

enum NDIlib_frame_format_type_e
{
    NDIlib_frame_format_type_progressive = 1
};

constexpr std::int64_t NDIlib_send_timecode_synthesize = INT64_MAX;

struct NDIlib_video_frame_v2_t
{
    int xres = 0;
    int yres = 0;
    NDIlib_FourCC_video_type_e FourCC = NDIlib_FourCC_video_type_RGBA;
    int frame_rate_N = 30000;
    int frame_rate_D = 1001;
    float picture_aspect_ratio = 0.0f;
    NDIlib_frame_format_type_e frame_format_type = NDIlib_frame_format_type_progressive;
    std::int64_t timecode = NDIlib_send_timecode_synthesize;
    std::uint8_t* p_data = nullptr;
    int line_stride_in_bytes = 0;   // 0: xres * 4
    const char* p_metadata = nullptr;
    std::int64_t timestamp = 0;
};

// Null when the source cannot be made (no name, or the name is taken).
NDIlib_send_instance_t NDIlib_send_create (const NDIlib_send_create_t* settings);
void NDIlib_send_destroy (NDIlib_send_instance_t instance);

// Receivers connected now; waits up to timeoutMs for a first one when there is none.
int NDIlib_send_get_no_connections (NDIlib_send_instance_t instance, std::uint32_t timeoutMs);

void NDIlib_send_send_video_v2 (NDIlib_send_instance_t instance, const NDIlib_video_frame_v2_t* frame);
