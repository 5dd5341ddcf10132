// Writes the committed seed inputs of the watermark fuzz target:
//   kelm-watermark-seeds <folder>     (the folder is tests/fuzz of the source tree)
// Real frames: libx264 baseline streams, marked by the embedder or left
// unmarked, synthetic frames with every macroblock kind, and the parameter
// sets that once made the verifier overflow or allocate hundreds of
// megabytes. Seeds a fuzzer found (named crash-*) are not touched. Run it
// again only when the input format of the target changes.
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "watermark/wk_key.h"
#include "wk_av.h"
#include "wk_embed.h"
#include "wk_stream_gen.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path g_dir;

// The target's input: a setup byte, then frames of [length, 16-bit][bytes].
struct Input {
    Bytes bytes;
    explicit Input(uint8_t setup) { bytes.push_back(setup); }
    Input& Frame(const Bytes& au)
    {
        bytes.push_back(static_cast<uint8_t>(au.size() >> 8));
        bytes.push_back(static_cast<uint8_t>(au.size()));
        bytes.insert(bytes.end(), au.begin(), au.end());
        return *this;
    }
    Input& Reopen()
    {
        bytes.push_back(0xFF);
        bytes.push_back(0xFF);
        return *this;
    }
};

bool Seed(const char* name, const Input& in)
{
    std::ofstream out(g_dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(in.bytes.data()), static_cast<std::streamsize>(in.bytes.size()));
    std::printf("watermark %-28s %7zu bytes\n", name, in.bytes.size());
    return static_cast<bool>(out);
}

std::vector<Bytes> Encode(int w, int h, int frames, int qp, int slices, bool mark)
{
    wktest::EncodeOptions o;
    o.width = w;
    o.height = h;
    o.frames = frames;
    o.qp = qp;
    o.slices = slices;
    std::vector<Bytes> units = wktest::encode_x264(o);
    return mark ? wktest::embed_watermark(units, kWkKeyWord) : units;
}

// An I frame of every intra kind, then a P frame of every partition shape
// with skips between, all carrying the mark.
std::vector<Bytes> EveryMacroblockKind()
{
    using namespace wktest;
    SpsParams sps;
    sps.mb_width = 4;
    sps.mb_height = 2;
    PpsParams pps;
    pps.num_ref_idx_l0 = 2;
    const MbKind intra[] = {MbKind::I4x4, MbKind::I16x16, MbKind::IPCM};
    const MbKind inter[] = {MbKind::P16x16, MbKind::PSkip, MbKind::P16x8, MbKind::P8x16, MbKind::P8x8, MbKind::PSkip};
    std::vector<Macroblock> i_mbs(8), p_mbs(8);
    for (int i = 0; i < 8; ++i) {
        Macroblock& a = i_mbs[static_cast<size_t>(i)];
        a.kind = intra[i % 3];
        a.luma[static_cast<size_t>(i % 16)][static_cast<size_t>(i % 5)] = i - 3;
        a.chroma_dc[0][1] = i % 2;
        mark_macroblock(a, kWkKeyWord, wk_key_expected_bit(kWkKeyWord, i));
        Macroblock& b = p_mbs[static_cast<size_t>(i)];
        b.kind = inter[i % 6];
        b.mvd_x = i - 4;
        b.ref_idx = i % 2;
        b.luma[3][static_cast<size_t>(i % 7)] = 2 - i;
        mark_macroblock(b, kWkKeyWord, wk_key_expected_bit(kWkKeyWord, i));
    }
    SliceParams is;
    SliceParams ps;
    ps.intra = false;
    ps.idr = false;
    ps.frame_num = 1;
    return {make_access_unit(sps, pps, is, i_mbs, true), make_access_unit(sps, pps, ps, p_mbs, false)};
}

// Parameter sets at the edge: a huge picture with a skip run over all of it
// (once 17 seconds and 925 MB), and initial QP, QS and a scaling list whose
// values overflow a plain int sum.
Bytes HugePicture()
{
    using namespace wktest;
    SpsParams sps;
    sps.level_idc = 51;
    sps.mb_width = 1000;
    sps.mb_height = 1000;
    Bytes au;
    append_nal(au, 3, 7, sps_rbsp(sps));
    append_nal(au, 3, 8, pps_rbsp(PpsParams{}));
    BitWriter w;
    w.ue(0);
    w.ue(5);  // P
    w.ue(0);
    w.u(4, 1);
    w.bit(0);
    w.bit(0);
    w.bit(0);
    w.se(0);
    w.ue(1);
    w.ue(1000 * 1000);  // every macroblock skipped
    w.trailing();
    for (int i = 0; i < 4; ++i)
        append_nal(au, 2, 1, w.bytes());
    return au;
}

Bytes ExtremeParameters(int64_t qp_minus26, int64_t qs_minus26)
{
    using namespace wktest;
    SpsParams sps;
    sps.mb_width = 2;
    sps.mb_height = 2;
    PpsParams pps;
    pps.extended = true;
    pps.init_qp = 26 + qp_minus26;
    pps.init_qs = 26 + qs_minus26;
    pps.scaling_deltas = {230, INT_MAX, -7};
    pps.scaling_deltas.resize(16, 0);
    std::vector<Macroblock> mbs(4);
    for (size_t i = 0; i < mbs.size(); ++i)
        mark_macroblock(mbs[i], kWkKeyWord, wk_key_expected_bit(kWkKeyWord, static_cast<int>(i)));
    Bytes au;
    append_nal(au, 3, 7, sps_rbsp(sps));
    append_nal(au, 3, 8, pps_rbsp(pps));
    Picture pic(2, 2);
    append_nal(au, 3, 5, slice_rbsp(sps, PpsParams{}, SliceParams{}, mbs, pic));
    return au;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <tests/fuzz folder>\n", argv[0]);
        return 2;
    }
    g_dir = fs::path(argv[1]) / "watermark";
    fs::create_directories(g_dir);

    const std::vector<Bytes> qcif = Encode(176, 144, 3, 42, 1, true);
    const std::vector<Bytes> unmarked = Encode(176, 144, 2, 46, 1, false);
    const std::vector<Bytes> slices = Encode(352, 288, 2, 48, 3, true);
    if (qcif.empty() || unmarked.empty() || slices.empty()) {
        std::fprintf(stderr, "the libx264 encoder is not available\n");
        return 1;
    }
    bool ok = true;
    Input marked(0);
    for (const Bytes& au : qcif)
        marked.Frame(au);
    ok &= Seed("qcif-marked", marked);

    Input plain(0);
    for (const Bytes& au : unmarked)
        plain.Frame(au);
    ok &= Seed("qcif-unmarked", plain);

    Input sliced(1);  // every second slice selected
    for (const Bytes& au : slices)
        sliced.Frame(au);
    ok &= Seed("cif-three-slices-period-2", sliced);

    // Every kind of macroblock, the second frame parsed with the check off,
    // then a new instance, a change of picture size and an empty frame.
    Input kinds(8);
    for (const Bytes& au : EveryMacroblockKind())
        kinds.Frame(au);
    kinds.Reopen().Frame(EveryMacroblockKind()[0]).Frame(qcif[0]).Frame(qcif[1]).Frame({});
    ok &= Seed("every-macroblock-kind", kinds);

    Input huge(0);
    huge.Frame(HugePicture());
    ok &= Seed("huge-picture", huge);

    Input extremes(4);  // with the key word given
    for (int shift = 24; shift >= 0; shift -= 8)
        extremes.bytes.push_back(static_cast<uint8_t>(kWkKeyWord >> shift));
    extremes.Frame(ExtremeParameters(INT_MAX, 0)).Frame(ExtremeParameters(0, INT_MAX));
    ok &= Seed("parameter-extremes", extremes);
    return ok ? 0 : 1;
}
