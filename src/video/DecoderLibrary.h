#pragma once
// The decoder library, opened by bare name at start (the program's RUNPATH
// points at its own folder, which is also tried by full path). A missing
// library is tolerated: the program then decodes nothing and says so nowhere
// but in the library handle.
#include "h264dec/H264Dec.h"

// The three operations of a decoder library, and our library's two internal
// ones when it offers them (null otherwise). A channel decoder calls through
// this table, so tests can hand it a scripted fake.
struct DecoderFunctions {
    PT_H264dec_Init_Fn Init = nullptr;
    PT_H264dec_GetOneFrame_Fn GetOneFrame = nullptr;
    PT_H264dec_Uninit_Fn Uninit = nullptr;
    PT_H264dec_GetOneFrameRef_Fn GetOneFrameRef = nullptr;
    PT_H264dec_ReleaseFrame_Fn ReleaseFrame = nullptr;

    bool HasFrameRef() const { return GetOneFrameRef && ReleaseFrame; }
};

// A picture the library holds for its caller; given back when this goes.
// The library must stay loaded until then.
class CDecodedFrame {
public:
    CDecodedFrame(const H264DecFrame& frame, PT_H264dec_ReleaseFrame_Fn release) : m_frame(frame), m_release(release) {}
    ~CDecodedFrame()
    {
        if (m_release)
            m_release(&m_frame);
    }
    CDecodedFrame(const CDecodedFrame&) = delete;
    CDecodedFrame& operator=(const CDecodedFrame&) = delete;
    const H264DecFrame& Get() const { return m_frame; }

private:
    H264DecFrame m_frame;
    PT_H264dec_ReleaseFrame_Fn m_release;
};

class DecoderLibrary {
public:
    static constexpr const char* kDefaultName = "libH264_D1.so";

    DecoderLibrary() = default;
    ~DecoderLibrary();
    DecoderLibrary(const DecoderLibrary&) = delete;
    DecoderLibrary& operator=(const DecoderLibrary&) = delete;

    // Opens the library and resolves the three functions. False (and nothing
    // held) when the library or any of the functions is missing.
    bool Load(const char* name = kDefaultName);
    // Closes the library; callers stop every decoder that uses it first.
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }
    // The resolved functions, or null while no library is loaded.
    const DecoderFunctions* Functions() const { return m_handle ? &m_functions : nullptr; }

private:
    void* m_handle = nullptr;
    DecoderFunctions m_functions;
};
