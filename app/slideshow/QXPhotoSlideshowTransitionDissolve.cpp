#include "app/album/LQXCVImage.h"
#include "app/slideshow/QXPhotoSlideshowTransitions.h"

#include <opencv2/core.hpp>

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::int32_t kDissolveMs = 2000;

bool SameLayout(const cv::Mat& a, const cv::Mat& b) {
    return !a.empty() && a.type() == CV_8UC4 && b.type() == CV_8UC4 && a.size() == b.size();
}

// The alpha channel takes weights 256 and 0, which copy the outgoing byte
// exactly, so every byte follows one formula; every sum fits in 16 bits (at
// most 255 × 256), so the wide loops work in 16-bit lanes.
void BlendTail(const std::uint8_t* o, const std::uint8_t* in, std::uint8_t* d, int from, int bytes,
               int alpha) {
    for (int k = from; k < bytes; ++k) {
        const bool isAlpha = k % 4 == 3;
        const unsigned weightOut = isAlpha ? 256u : static_cast<unsigned>(255 - alpha);
        const unsigned weightIn = isAlpha ? 0u : static_cast<unsigned>(alpha);
        d[k] = static_cast<std::uint8_t>((o[k] * weightOut + in[k] * weightIn) >> 8);
    }
}

#if defined(__x86_64__)
constexpr int kStreamBytes = 16 * 1024 * 1024;

// 32 bytes at a time, on processors that have AVX2 (asked at run time).
__attribute__((target("avx2"))) int BlendWide(const std::uint8_t* o, const std::uint8_t* in, std::uint8_t* d,
                                              int bytes, int alpha) {
    const auto a = static_cast<short>(alpha);
    const auto na = static_cast<short>(255 - alpha);
    const __m256i wo = _mm256_setr_epi16(na, na, na, 256, na, na, na, 256, na, na, na, 256, na, na, na, 256);
    const __m256i wi = _mm256_setr_epi16(a, a, a, 0, a, a, a, 0, a, a, a, 0, a, a, a, 0);
    const __m256i zero = _mm256_setzero_si256();
    // A frame larger than the caches is written past them, as a large copy
    // is: the new frame is not read back before the drawing takes it.
    const bool stream = bytes >= kStreamBytes && reinterpret_cast<std::uintptr_t>(d) % 32 == 0;
    int k = 0;
    for (; k + 32 <= bytes; k += 32) {
        const __m256i po = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + k));
        const __m256i pi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k));
        const __m256i low =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(po, zero), wo),
                                               _mm256_mullo_epi16(_mm256_unpacklo_epi8(pi, zero), wi)),
                              8);
        const __m256i high =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(po, zero), wo),
                                               _mm256_mullo_epi16(_mm256_unpackhi_epi8(pi, zero), wi)),
                              8);
        // Unpacking and packing both stay within 128-bit halves, so the
        // bytes come back in their order.
        const __m256i blended = _mm256_packus_epi16(low, high);
        if (stream)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(d + k), blended);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k), blended);
    }
    if (stream)
        _mm_sfence();
    return k;
}

// 16 bytes at a time with SSE2, which every x86-64 processor has.
int BlendNarrow(const std::uint8_t* o, const std::uint8_t* in, std::uint8_t* d, int bytes, int alpha) {
    const auto a = static_cast<short>(alpha);
    const auto na = static_cast<short>(255 - alpha);
    const __m128i wo = _mm_setr_epi16(na, na, na, 256, na, na, na, 256);
    const __m128i wi = _mm_setr_epi16(a, a, a, 0, a, a, a, 0);
    const __m128i zero = _mm_setzero_si128();
    int k = 0;
    for (; k + 16 <= bytes; k += 16) {
        const __m128i po = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + k));
        const __m128i pi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(po, zero), wo),
                                                         _mm_mullo_epi16(_mm_unpacklo_epi8(pi, zero), wi)),
                                           8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(po, zero), wo),
                                                          _mm_mullo_epi16(_mm_unpackhi_epi8(pi, zero), wi)),
                                            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_packus_epi16(low, high));
    }
    return k;
}

// Asked once at start-up; the processor's features are read first, as the
// start-up order of static objects is not known.
const bool g_hasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// One run of bytes that starts on a pixel.
void BlendRow(const std::uint8_t* o, const std::uint8_t* in, std::uint8_t* d, int bytes, int alpha) {
    int k = 0;
#if defined(__x86_64__)
    k = g_hasAvx2 ? BlendWide(o, in, d, bytes, alpha) : 0;
    k += BlendNarrow(o + k, in + k, d + k, bytes - k, alpha);
#endif
    BlendTail(o, in, d, k, bytes, alpha);
}

} // namespace

void BlendDissolveFrame(const cv::Mat& outgoing, const cv::Mat& incoming, int alpha, cv::Mat& frame) {
    frame.create(outgoing.size(), CV_8UC4);
    // Continuous images (the usual case) go through as one run of bytes.
    if (outgoing.isContinuous() && incoming.isContinuous() && frame.isContinuous()) {
        BlendRow(outgoing.data, incoming.data, frame.data, static_cast<int>(outgoing.total() * 4), alpha);
        return;
    }
    const int bytes = outgoing.cols * 4;
    for (int row = 0; row < outgoing.rows; ++row)
        BlendRow(outgoing.ptr<std::uint8_t>(row), incoming.ptr<std::uint8_t>(row),
                 frame.ptr<std::uint8_t>(row), bytes, alpha);
}

QXPhotoSlideshowTransitionDissolve::QXPhotoSlideshowTransitionDissolve()
    : QXPhotoSlideshowTransitionBase(L"Dissolve", L"string.QXPhotoSlideshowTransitionDissolve.000000") {}

QXResult QXPhotoSlideshowTransitionDissolve::GetDisplayTime(std::int32_t& milliseconds) {
    return DisplayTimeFor(kDissolveMs, milliseconds);
}

QXResult QXPhotoSlideshowTransitionDissolve::StartTransition(std::int32_t& durationMs) {
    m_alpha = 0.0f;
    m_tweener = std::make_unique<CQmTweener>();
    m_tweener->AddTween(CQmTweener::Quintic(), CQmTweener::EASE_INOUT, 2.0f, &m_alpha, 255.0f);
    durationMs = kDissolveMs;
    return QXResult::Ok;
}

QXResult QXPhotoSlideshowTransitionDissolve::TransitionFrame(std::uint32_t stepMs,
                                                             const std::shared_ptr<LQXCVImage>& outgoing,
                                                             const std::shared_ptr<LQXCVImage>& incoming,
                                                             std::shared_ptr<LQXCVImage>& out) {
    if (m_tweener)
        m_tweener->Advance(static_cast<float>(stepMs) * 0.001f);
    if (out)
        return QXResult::Ok; // the last frame still waits to be drawn
    if (!outgoing || !incoming || !SameLayout(outgoing->m_image, incoming->m_image))
        return QXResult::InvalidArgument;
    const int a = static_cast<int>(m_alpha);
    try {
        if (a >= 255) {
            out = std::make_shared<LQXCVImage>(incoming->m_image.clone());
        } else if (a <= 0) {
            out = std::make_shared<LQXCVImage>(outgoing->m_image.clone());
        } else {
            cv::Mat frame;
            BlendDissolveFrame(outgoing->m_image, incoming->m_image, a, frame);
            out = std::make_shared<LQXCVImage>(frame);
        }
    } catch (const std::exception&) {
        return QXResult::Failed;
    }
    return QXResult::Ok;
}
