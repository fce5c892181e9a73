// DrawTextLine over DirectWrite, the system's own shaping: a text layout in
// the text font (loaded from its file as a font collection of its own) with
// the paragraph's direction orders and shapes the runs and takes what the
// font lacks from the system's fallback fonts; a text renderer of ours
// collects the glyphs it places, and each glyph is rasterised alone in
// grayscale, unhinted, at its origin rounded to the nearest whole pixel, as
// the Linux side draws them.
#include "platform/text_lines.h"

#include <windows.h>

#include <dwrite_2.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/win32/utf16.h"

namespace {

template <class T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p != nullptr) p->Release();
    }
    T** Out() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

IDWriteFactory* Factory() {
    static IDWriteFactory* factory = [] {
        IDWriteFactory* created = nullptr;
        if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                       reinterpret_cast<IUnknown**>(&created)))) {
            return static_cast<IDWriteFactory*>(nullptr);
        }
        return created;
    }();
    return factory;
}

// One font file as a collection: the key is the file's UTF-16 path. Both
// objects live as long as the program, so their counts stay fixed.
class FileEnumerator final : public IDWriteFontFileEnumerator {
  public:
    FileEnumerator(IDWriteFactory* factory, std::wstring path)
        : factory_(factory), path_(std::move(path)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteFontFileEnumerator)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --count_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasCurrent) override {
        *hasCurrent = FALSE;
        if (moved_) return S_OK;
        moved_ = true;
        if (FAILED(factory_->CreateFontFileReference(path_.c_str(), nullptr, &file_))) {
            file_ = nullptr;
            return S_OK;  // an empty collection: the layout falls back
        }
        *hasCurrent = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentFontFile(IDWriteFontFile** file) override {
        *file = file_;
        if (file_ == nullptr) return E_FAIL;
        file_->AddRef();
        return S_OK;
    }

  private:
    ~FileEnumerator() {
        if (file_ != nullptr) file_->Release();
    }
    long count_ = 1;
    IDWriteFactory* factory_;
    std::wstring path_;
    IDWriteFontFile* file_ = nullptr;
    bool moved_ = false;
};

class FileCollectionLoader final : public IDWriteFontCollectionLoader {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteFontCollectionLoader)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateEnumeratorFromKey(IDWriteFactory* factory, const void* key,
                                                      UINT32 size,
                                                      IDWriteFontFileEnumerator** out) override {
        std::wstring path(static_cast<const wchar_t*>(key), size / sizeof(wchar_t));
        *out = new FileEnumerator(factory, std::move(path));
        return S_OK;
    }
};

FileCollectionLoader* Loader() {
    static FileCollectionLoader* loader = [] {
        auto* created = new FileCollectionLoader;
        Factory()->RegisterFontCollectionLoader(created);
        return created;
    }();
    return loader;
}

// The text font as the layout names it, with what sizes it: the em the
// atlas's ascent-to-descent height gives it.
struct TextFont {
    IDWriteFontCollection* collection = nullptr;  // null: the system's
    std::wstring family;
    float emPerHeight = 1.0f;
};

std::wstring SystemUiFamily() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0] != L'\0') {
        return metrics.lfMessageFont.lfFaceName;
    }
    return L"Segoe UI";
}

// The font's own line height, ascent to descent, in font units: the
// horizontal header's, which is what the atlas's rasteriser reads; the
// Windows metrics when the font has no such table.
float EmPerHeight(IDWriteFontFace* face) {
    DWRITE_FONT_METRICS metrics{};
    face->GetMetrics(&metrics);
    float height = static_cast<float>(metrics.ascent) + static_cast<float>(metrics.descent);
    const void* data = nullptr;
    UINT32 size = 0;
    void* context = nullptr;
    BOOL exists = FALSE;
    if (SUCCEEDED(face->TryGetFontTable(DWRITE_MAKE_OPENTYPE_TAG('h', 'h', 'e', 'a'), &data, &size,
                                        &context, &exists))) {
        if (exists && size >= 8) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            const auto ascender = static_cast<int16_t>((bytes[4] << 8) | bytes[5]);
            const auto descender = static_cast<int16_t>((bytes[6] << 8) | bytes[7]);
            if (ascender - descender > 0) height = static_cast<float>(ascender - descender);
        }
        if (exists) face->ReleaseFontTable(context);
    }
    return height > 0 ? static_cast<float>(metrics.designUnitsPerEm) / height : 1.0f;
}

const TextFont& OpenTextFont(const std::string& path) {
    static std::map<std::string, TextFont> opened;
    auto found = opened.find(path);
    if (found != opened.end()) return found->second;
    TextFont& font = opened[path];
    IDWriteFactory* factory = Factory();
    const std::wstring key = Utf16FromUtf8(path);
    IDWriteFontCollection* collection = nullptr;
    if (!key.empty() && SUCCEEDED(factory->CreateCustomFontCollection(
                            Loader(), key.data(), static_cast<UINT32>(key.size() * sizeof(wchar_t)),
                            &collection))) {
        ComPtr<IDWriteFontFamily> family;
        ComPtr<IDWriteLocalizedStrings> names;
        ComPtr<IDWriteFont> first;
        ComPtr<IDWriteFontFace> face;
        UINT32 length = 0;
        if (collection->GetFontFamilyCount() > 0 &&
            SUCCEEDED(collection->GetFontFamily(0, family.Out())) &&
            SUCCEEDED(family->GetFamilyNames(names.Out())) &&
            SUCCEEDED(names->GetStringLength(0, &length)) &&
            SUCCEEDED(family->GetFont(0, first.Out())) &&
            SUCCEEDED(first->CreateFontFace(face.Out()))) {
            std::wstring name(length + 1, L'\0');
            if (SUCCEEDED(names->GetString(0, name.data(), length + 1))) {
                name.resize(length);
                font.collection = collection;
                font.family = std::move(name);
                font.emPerHeight = EmPerHeight(face.p);
                return font;
            }
        }
        collection->Release();
    }
    // No text font: the system's interface font, by its name.
    font.family = SystemUiFamily();
    ComPtr<IDWriteFontCollection> system;
    UINT32 index = 0;
    BOOL exists = FALSE;
    ComPtr<IDWriteFontFamily> family;
    ComPtr<IDWriteFont> first;
    ComPtr<IDWriteFontFace> face;
    if (SUCCEEDED(factory->GetSystemFontCollection(system.Out(), FALSE)) &&
        SUCCEEDED(system->FindFamilyName(font.family.c_str(), &index, &exists)) && exists &&
        SUCCEEDED(system->GetFontFamily(index, family.Out())) &&
        SUCCEEDED(family->GetFont(0, first.Out())) &&
        SUCCEEDED(first->CreateFontFace(face.Out()))) {
        font.emPerHeight = EmPerHeight(face.p);
    }
    return font;
}

// The paragraph's direction from its first strong character, as the Unicode
// bidirectional algorithm takes it; left to right when it has none.
bool StartsRightToLeft(const std::wstring& text) {
    if (text.empty()) return false;
    std::vector<WORD> types(text.size());
    if (!GetStringTypeW(CT_CTYPE2, text.data(), static_cast<int>(text.size()), types.data()))
        return false;
    for (WORD type : types) {
        if (type == C2_LEFTTORIGHT) return false;
        if (type == C2_RIGHTTOLEFT) return true;
    }
    return false;
}

struct GlyphBitmap {
    int left = 0, top = 0;  // of its top-left pixel, from the pen's start and the baseline
    int width = 0, rows = 0;
    std::vector<unsigned char> coverage;
};

// Collects what the layout draws: the pen's extent along the line, the
// baseline, and each glyph's picture.
class Collector final : public IDWriteTextRenderer {
  public:
    explicit Collector(IDWriteFactory2* factory2) : factory2_(factory2) {}

    std::vector<GlyphBitmap> glyphs;
    float penLeft = 0.0f, penRight = 0.0f;
    float baseline = 0.0f;
    bool drewAny = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWritePixelSnapping) ||
            id == __uuidof(IDWriteTextRenderer)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The layout's own fractions stay: glyphs are rounded one by one.
    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, BOOL* disabled) override {
        *disabled = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* transform) override {
        *transform = DWRITE_MATRIX{1, 0, 0, 1, 0, 0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* pixels) override {
        *pixels = 1.0f;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE,
                                           const DWRITE_GLYPH_RUN* run,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION*,
                                           IUnknown*) override {
        const bool rightToLeft = run->bidiLevel % 2 == 1;
        float total = 0.0f;
        for (UINT32 i = 0; i < run->glyphCount; ++i) total += run->glyphAdvances[i];
        const float from = rightToLeft ? x - total : x;
        if (!drewAny) {
            penLeft = from, penRight = from + total, baseline = y;
            drewAny = true;
        } else {
            penLeft = std::min(penLeft, from), penRight = std::max(penRight, from + total);
        }
        // Right to left, the pen moves left and each glyph stands left of it.
        float pen = x;
        for (UINT32 i = 0; i < run->glyphCount; ++i) {
            const float advance = run->glyphAdvances[i];
            const DWRITE_GLYPH_OFFSET offset =
                run->glyphOffsets != nullptr ? run->glyphOffsets[i] : DWRITE_GLYPH_OFFSET{0, 0};
            float left;
            if (rightToLeft) {
                pen -= advance;
                left = pen - offset.advanceOffset;
            } else {
                left = pen + offset.advanceOffset;
                pen += advance;
            }
            placed_.push_back({run->fontFace, run->fontEmSize, run->glyphIndices[i], left,
                               y - offset.ascenderOffset});
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*,
                                            IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*,
                                                IUnknown*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL,
                                               BOOL, IUnknown*) override {
        return S_OK;
    }

    // Once the line is laid out: each glyph's origin on the nearest whole
    // pixel from where the line's pen starts, as the Linux side rounds them.
    void RasterisePlaced() {
        for (const Placed& glyph : placed_) {
            Rasterise(glyph, std::round(glyph.x - penLeft), std::round(glyph.y - baseline));
        }
    }

  private:
    // Each glyph at four times its size, averaged down: the coverage of its
    // unhinted outline whatever the system's rasteriser hints (Wine's hints
    // at any size it is asked for, grid fitting off or not).
    static constexpr int samples = 4;

    struct Placed {
        IDWriteFontFace* face;  // the layout's, alive as long as it is
        float em;
        UINT16 glyph;
        float x, y;
    };
    std::vector<Placed> placed_;

    void Rasterise(const Placed& placed, float x, float y) {
        const UINT16 glyph = placed.glyph;
        const FLOAT advance = 0.0f;
        const DWRITE_GLYPH_OFFSET offset{0, 0};
        DWRITE_GLYPH_RUN one{};
        one.fontFace = placed.face;
        one.fontEmSize = placed.em * samples;
        one.glyphCount = 1;
        one.glyphIndices = &glyph;
        one.glyphAdvances = &advance;
        one.glyphOffsets = &offset;
        one.isSideways = FALSE;
        one.bidiLevel = 0;
        // Grayscale where the system has it; else ClearType's three samples
        // a pixel, averaged.
        ComPtr<IDWriteGlyphRunAnalysis> analysis;
        DWRITE_TEXTURE_TYPE type = DWRITE_TEXTURE_ALIASED_1x1;
        const float sx = x * samples, sy = y * samples;
        if (factory2_ == nullptr ||
            FAILED(factory2_->CreateGlyphRunAnalysis(
                &one, nullptr, DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC,
                DWRITE_MEASURING_MODE_NATURAL, DWRITE_GRID_FIT_MODE_DISABLED,
                DWRITE_TEXT_ANTIALIAS_MODE_GRAYSCALE, sx, sy, analysis.Out()))) {
            analysis.p = nullptr;
            type = DWRITE_TEXTURE_CLEARTYPE_3x1;
            if (FAILED(Factory()->CreateGlyphRunAnalysis(
                    &one, 1.0f, nullptr, DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC,
                    DWRITE_MEASURING_MODE_NATURAL, sx, sy, analysis.Out()))) {
                return;
            }
        }
        RECT big{};
        if (FAILED(analysis->GetAlphaTextureBounds(type, &big)) || big.right <= big.left ||
            big.bottom <= big.top) {
            return;
        }
        // The bounds widened to whole pixels of the line.
        auto down = [](LONG v) { return v >= 0 ? v / samples : -((-v + samples - 1) / samples); };
        GlyphBitmap out;
        out.left = down(big.left), out.top = down(big.top);
        out.width = down(big.right + samples - 1) - out.left;
        out.rows = down(big.bottom + samples - 1) - out.top;
        RECT bounds{out.left * samples, out.top * samples, (out.left + out.width) * samples,
                    (out.top + out.rows) * samples};
        const int perTexel = type == DWRITE_TEXTURE_CLEARTYPE_3x1 ? 3 : 1;
        const int bigWidth = out.width * samples;
        std::vector<BYTE> texture(static_cast<size_t>(bigWidth) * out.rows * samples * perTexel);
        if (FAILED(analysis->CreateAlphaTexture(type, &bounds, texture.data(),
                                                static_cast<UINT32>(texture.size())))) {
            return;
        }
        out.coverage.resize(static_cast<size_t>(out.width) * out.rows);
        for (int row = 0; row < out.rows; ++row) {
            for (int column = 0; column < out.width; ++column) {
                int sum = 0;
                for (int v = 0; v < samples; ++v) {
                    const size_t line = static_cast<size_t>(row * samples + v) * bigWidth;
                    for (int u = 0; u < samples * perTexel; ++u)
                        sum += texture[(line + column * samples) * perTexel + u];
                }
                out.coverage[static_cast<size_t>(row) * out.width + column] =
                    static_cast<unsigned char>(sum / (samples * samples * perTexel));
            }
        }
        glyphs.push_back(std::move(out));
    }

    IDWriteFactory2* factory2_;
};

}  // namespace

bool TextLinesAvailable() {
    return Factory() != nullptr;
}

TextLineImage DrawTextLine(const std::string& utf8, const std::string& textFont,
                           float pixelHeight) {
    TextLineImage image;
    IDWriteFactory* factory = Factory();
    const std::wstring text = Utf16FromUtf8(utf8);
    if (factory == nullptr || text.empty() || pixelHeight <= 0) return image;
    const TextFont& font = OpenTextFont(textFont);
    const float em = pixelHeight * font.emPerHeight;

    ComPtr<IDWriteTextFormat> format;
    if (FAILED(factory->CreateTextFormat(font.family.c_str(), font.collection,
                                         DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                         DWRITE_FONT_STRETCH_NORMAL, em, L"", format.Out()))) {
        return image;
    }
    image.rightToLeft = StartsRightToLeft(text);
    format->SetReadingDirection(image.rightToLeft ? DWRITE_READING_DIRECTION_RIGHT_TO_LEFT
                                                  : DWRITE_READING_DIRECTION_LEFT_TO_RIGHT);
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    ComPtr<IDWriteTextLayout> layout;
    // Wide enough for any name: no line is broken, whichever edge it keeps to.
    if (FAILED(factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format.p,
                                         8192.0f, 1024.0f, layout.Out()))) {
        return image;
    }
    ComPtr<IDWriteFactory2> factory2;
    if (FAILED(factory->QueryInterface(__uuidof(IDWriteFactory2),
                                       reinterpret_cast<void**>(factory2.Out())))) {
        factory2.p = nullptr;
    }
    Collector collector(factory2.p);
    if (FAILED(layout->Draw(nullptr, &collector, 0.0f, 0.0f)) || !collector.drewAny) return image;
    collector.RasterisePlaced();

    // The glyphs' pixels are counted from where the line's pen starts and
    // from the baseline, y down.
    image.advance = collector.penRight - collector.penLeft;
    int minX = 0, maxX = static_cast<int>(std::ceil(image.advance)), top = 0, bottom = 0;
    for (const GlyphBitmap& glyph : collector.glyphs) {
        const int left = glyph.left;
        minX = std::min(minX, left);
        maxX = std::max(maxX, left + glyph.width);
        top = std::max(top, -glyph.top);
        bottom = std::min(bottom, -glyph.top - glyph.rows);
    }
    image.width = maxX - minX;
    image.height = top - bottom;
    image.ascent = top;
    image.originX = -minX;
    image.alpha.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (const GlyphBitmap& glyph : collector.glyphs) {
        for (int row = 0; row < glyph.rows; ++row) {
            const int y = top + glyph.top + row;
            for (int column = 0; column < glyph.width; ++column) {
                const int x = glyph.left - minX + column;
                unsigned char& to = image.alpha[static_cast<size_t>(y) * image.width + x];
                const int from = glyph.coverage[static_cast<size_t>(row) * glyph.width + column];
                // Overlapping glyphs (marks on their base) cover as one.
                to = static_cast<unsigned char>(from + to * (255 - from) / 255);
            }
        }
    }
    return image;
}
