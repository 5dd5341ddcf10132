#pragma once
// The decoder library, opened by bare name at start (the program's RUNPATH
// points at its own folder, which is also tried by full path). A missing
// library is tolerated: the program then decodes nothing and says so nowhere
// but in the library handle.
#include "h264dec/H264Dec.h"

#include <memory>
#include <utility>

// The three operations of a decoder library, and our library's two internal
// ones when it offers them (null otherwise). A channel decoder calls through
// this table, so tests can hand it a scripted fake.
struct DecoderFunctions {
    PT_H264dec_Init_Fn Init = nullptr;
    PT_H264dec_GetOneFrame_Fn GetOneFrame = nullptr;
    PT_H264dec_Uninit_Fn Uninit = nullptr;
    PT_H264dec_GetOneFrameRef_Fn GetOneFrameRef = nullptr;
    PT_H264dec_ReleaseFrame_Fn ReleaseFrame = nullptr;
    // Keeps the library loaded while held: a picture it handed out holds it
    // until the picture is given back. Empty for a table that is no library.
    std::shared_ptr<void> loaded{};

    bool HasFrameRef() const { return GetOneFrameRef && ReleaseFrame; }
};

// A picture the library holds for its caller, given back exactly once: when
// this goes or is given another picture. It moves (no copy), so handing one
// on allocates nothing. Empty when default-made or moved from. Made from the
// library's table, it keeps the library loaded until it is given back, so it
// may outlive the DecoderLibrary it came from.
class CDecodedFrame {
public:
    CDecodedFrame() = default;
    CDecodedFrame(const H264DecFrame& frame, PT_H264dec_ReleaseFrame_Fn release, std::shared_ptr<void> loaded = {})
        : m_frame(frame), m_release(release), m_loaded(std::move(loaded))
    {
    }
    CDecodedFrame(const H264DecFrame& frame, const DecoderFunctions& library)
        : CDecodedFrame(frame, library.ReleaseFrame, library.loaded)
    {
    }
    ~CDecodedFrame() { Reset(); }
    CDecodedFrame(CDecodedFrame&& other) noexcept
        : m_frame(other.m_frame), m_release(other.m_release), m_loaded(std::move(other.m_loaded))
    {
        other.m_frame = H264DecFrame{};
        other.m_release = nullptr;
    }
    CDecodedFrame& operator=(CDecodedFrame&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_frame = other.m_frame;
            m_release = other.m_release;
            m_loaded = std::move(other.m_loaded);
            other.m_frame = H264DecFrame{};
            other.m_release = nullptr;
        }
        return *this;
    }
    CDecodedFrame(const CDecodedFrame&) = delete;
    CDecodedFrame& operator=(const CDecodedFrame&) = delete;

    bool IsEmpty() const { return m_frame.handle == nullptr; }
    const H264DecFrame& Get() const { return m_frame; }
    // Gives the picture back now (the library may be unloaded with it, when
    // it was the last thing holding the library).
    void Reset()
    {
        if (m_release && m_frame.handle)
            m_release(&m_frame);
        m_frame = H264DecFrame{};
        m_release = nullptr;
        m_loaded.reset();
    }

private:
    H264DecFrame m_frame{};
    PT_H264dec_ReleaseFrame_Fn m_release = nullptr;
    std::shared_ptr<void> m_loaded;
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
    // Closes the library; callers stop every decoder that uses it first. A
    // picture from it that is still held keeps it loaded until given back.
    void Unload();
    bool IsLoaded() const { return m_functions.loaded != nullptr; }
    // The resolved functions, or null while no library is loaded.
    const DecoderFunctions* Functions() const { return IsLoaded() ? &m_functions : nullptr; }

private:
    DecoderFunctions m_functions;
};
