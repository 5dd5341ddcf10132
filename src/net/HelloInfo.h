#pragma once
// The 768-byte payload of HELLO48_ACK: the recorder's versions, channel count
// and capability bytes, then its firmware component list (names and
// versions). The connection keeps it after receipt; the recorder emulator
// builds its own from the same structure.
//
// Plain data and pure functions: any thread.
#include "media/ByteOrder.h"
#include "net/Protocol.h"

#include <cstdint>
#include <cstring>

// As kept after receipt: FirmVer in host order, the component list re-ordered
// (see DecodeHelloInfo). On the wire the same fields lie in the same places,
// FirmVer big-endian.
struct HelloInfo {
    std::uint8_t protocol_major_ver = 0;
    std::uint8_t protocol_minor_ver = 0;
    std::uint8_t product_number = 0;
    std::uint8_t product_major_ver = 0;
    std::uint8_t product_minor_ver = 0;
    std::uint8_t front_ver = 0;
    std::uint8_t channel_num = 0;
    std::uint8_t account = 0;
    std::uint8_t mac[6] = {};
    std::uint8_t sub_product_num_major = 0;
    std::uint8_t sub_product_num_minor = 0;
    std::uint8_t feature_a = 0;
    std::uint8_t feature_b = 0;
    std::uint8_t reserved[30] = {};
    char FirmName[20][32] = {};
    std::uint32_t FirmVer[20] = {};
};
static_assert(sizeof(HelloInfo) == HELLO_INFO_SIZE);

// Decodes a 768-byte HELLO48_ACK payload: versions to host order, the component
// list re-ordered (stored 0 = received 0; stored 3, 4, 5, 6 = received 2, 5, 3, 4;
// the rest empty).
HelloInfo DecodeHelloInfo(const std::uint8_t* payload);

// The payload as a recorder sends it: the fields as they are, the component
// list in the order given, FirmVer big-endian.
inline void EncodeHelloInfo(const HelloInfo& hello, std::uint8_t out[HELLO_INFO_SIZE])
{
    HelloInfo wire = hello;
    for (std::uint32_t& v : wire.FirmVer) {
        std::uint8_t be[4];
        WriteBe32(be, v);
        std::memcpy(&v, be, sizeof be);
    }
    std::memcpy(out, &wire, HELLO_INFO_SIZE);
}
