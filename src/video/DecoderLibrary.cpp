#include "video/DecoderLibrary.h"

#include <dlfcn.h>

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
    m_handle = handle;
    m_functions = f;
    return true;
}

void DecoderLibrary::Unload()
{
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
    m_functions = DecoderFunctions{};
}
