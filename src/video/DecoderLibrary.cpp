#include "video/DecoderLibrary.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <dlfcn.h>

namespace {

// The running program's folder: what the dynamic linker's $ORIGIN names.
std::string OwnFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

} // namespace

DecoderLibrary::~DecoderLibrary()
{
    Unload();
}

bool DecoderLibrary::Load(const char* name)
{
    Unload();
    if (!name)
        return false;
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    // A bare name is found through the program's RUNPATH ($ORIGIN, its own
    // folder). Where a runtime wraps dlopen (the sanitizers do), the lookup is
    // made for the wrapper's library instead and misses that folder, so the
    // program's own folder is tried by full path as well.
    if (!handle && std::strchr(name, '/') == nullptr) {
        const std::string folder = OwnFolder();
        if (!folder.empty())
            handle = dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle)
        return false;
    DecoderFunctions f;
    f.Init = reinterpret_cast<PT_H264dec_Init_Fn>(dlsym(handle, "PT_H264dec_Init"));
    f.GetOneFrame = reinterpret_cast<PT_H264dec_GetOneFrame_Fn>(dlsym(handle, "PT_H264dec_GetOneFrame"));
    f.Uninit = reinterpret_cast<PT_H264dec_Uninit_Fn>(dlsym(handle, "PT_H264dec_Uninit"));
    if (!f.Init || !f.GetOneFrame || !f.Uninit) {
        dlclose(handle);
        return false;
    }
    // Ours only: a replacement library without them works through the three above.
    f.GetOneFrameRef = reinterpret_cast<PT_H264dec_GetOneFrameRef_Fn>(dlsym(handle, "PT_H264dec_GetOneFrameRef"));
    f.ReleaseFrame = reinterpret_cast<PT_H264dec_ReleaseFrame_Fn>(dlsym(handle, "PT_H264dec_ReleaseFrame"));
    // The library is closed when the last holder lets go: this object, or a
    // picture handed out that outlives it.
    f.loaded = std::shared_ptr<void>(handle, [](void* h) { dlclose(h); });
    m_functions = std::move(f);
    return true;
}

void DecoderLibrary::Unload()
{
    m_functions = DecoderFunctions{};
}
