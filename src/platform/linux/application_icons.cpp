// Icon theme lookup as the freedesktop.org icon theme standard has it:
// the current theme (GTK's setting), the themes it inherits, hicolor, then
// the base folders' own files and the pixmaps folder. PNG through libpng,
// SVG through librsvg where a matching PNG is missing. librsvg (with cairo
// and GLib's object system) is opened at the first SVG, not linked: loaded
// it adds megabytes to the resident memory of a program that may never draw
// an SVG.
#include "platform/application_icons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <librsvg/rsvg.h>

#include "platform/linux/files.h"

namespace {

// What is read of a file, and how many pixels are decoded: a row's icon
// needs far less, and a hostile file must not take the process's memory.
constexpr size_t maxFileBytes = 4u << 20;
// Bounds both the size a caller may ask for and each side of a PNG, so a decoded image takes at
// most 1024 * 1024 * 4 bytes, 4 MiB.
constexpr uint32_t maxSide = 1024;
constexpr size_t maxNameLength = 255;

// How a directory's sizes are compared with the wanted one: fixed takes its own size alone, scaled
// a range from minSize to maxSize, threshold its size give or take the threshold.
enum class DirectoryType { fixed, scaled, threshold };

// One directory section of an index.theme. The sizes are as written there, before scale: a
// directory of size 24 and scale 2 holds images of 48 pixels. The defaults stand in for keys the
// section leaves out.
struct ThemeDirectory {
    std::string path;  // relative to the theme's folder
    int size = 0;
    int scale = 1;
    // Read for the scaled type alone; LoadTheme sets both to size when their keys are missing.
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;
    DirectoryType type = DirectoryType::threshold;
};

// The directories keep the order of index.theme, which decides between two that fit equally well.
// The name is that of the theme's folder, since paths are built from it.
struct Theme {
    std::string name;
    std::vector<ThemeDirectory> directories;
    std::vector<std::string> parents;
};

// A theme's or an icon's name is a single path component of ours to join.
bool SafeName(const std::string& name) {
    // Refusing a leading dot covers "." and ".." as well as hidden files. An empty name, as from a
    // request without an icon, stops here too, before name[0] is looked at.
    if (name.empty() || name.size() > maxNameLength || name[0] == '.') return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, the bytes of a UTF-8 name from 0x80 up are negative; without the
        // cast they would count as control characters and the name would be refused.
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

// An unset variable and an empty one both give "", which the callers treat alike.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string Home() {
    return Environment("HOME");
}

// Where themes live, in the order the icon theme standard gives.
std::vector<std::string> BaseFolders() {
    // Earlier folders win. With HOME=/home/user and no XDG variables the list is
    // /home/user/.icons, /home/user/.local/share/icons, /usr/local/share/icons, /usr/share/icons,
    // /usr/share/pixmaps.
    std::vector<std::string> folders;
    const std::string home = Home();
    if (!home.empty()) folders.push_back(home + "/.icons");
    std::string dataHome = Environment("XDG_DATA_HOME");
    // The XDG rules have a relative path ignored, as if the variable were unset. With no HOME
    // either, dataHome stays empty and adds no folder.
    if (dataHome.empty() || dataHome[0] != '/') {
        dataHome = home.empty() ? "" : home + "/.local/share";
    }
    if (!dataHome.empty()) folders.push_back(dataHome + "/icons");
    std::string dataDirs = Environment("XDG_DATA_DIRS");
    if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
    std::stringstream list(dataDirs);
    for (std::string folder; std::getline(list, folder, ':');) {
        if (!folder.empty() && folder[0] == '/') folders.push_back(folder + "/icons");
    }
    folders.push_back("/usr/share/pixmaps");
    return folders;
}

// stat follows symbolic links, so an icon that is a link to another one counts, and a dangling
// link does not.
bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Trim(const std::string& text) {
    // getline strips the '\n' alone; dropping '\r' here lets files with CRLF line ends parse the
    // same.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Items are never empty: "a, b,," gives "a" and "b". LoadTheme relies on this when it looks at
// path[0].
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        item = Trim(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// Groups of key=value lines, as index.theme and GTK's settings.ini have them.
using KeyFile =
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// Gives no groups when the file is missing, not a regular file or over the cap, so callers see one
// case: the group they want is not there. Repeated groups and keys are kept in file order, and
// Group and Value take the first.
KeyFile ReadKeyFile(const std::string& path) {
    KeyFile groups;
    struct stat info;
    // Checked before the open, because opening a named pipe would wait for a writer.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<size_t>(info.st_size) > maxFileBytes) {
        return groups;
    }
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        // A lone "[" fails the second test, so the line has at least two characters here and
        // size() - 2 cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            groups.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        const size_t equals = line.find('=');
        // Keys ahead of the first group header belong to no group and are dropped; groups.back()
        // needs one to exist. The split is at the first '=', so a value may contain more of them.
        if (equals == std::string::npos || groups.empty()) continue;
        groups.back().second.emplace_back(Trim(line.substr(0, equals)),
                                          Trim(line.substr(equals + 1)));
    }
    return groups;
}

// The pointer leads into file and is good only as long as that KeyFile lives unchanged; callers
// keep it in a local variable meanwhile.
const std::vector<std::pair<std::string, std::string>>* Group(const KeyFile& file,
                                                              const std::string& name) {
    for (const auto& [group, entries] : file) {
        if (group == name) return &entries;
    }
    return nullptr;
}

// A missing key and an empty value look the same to the caller. Keys must match in full, so a
// translated "Name[de]" is not taken for "Name".
std::string Value(const std::vector<std::pair<std::string, std::string>>& entries,
                  const std::string& key) {
    for (const auto& [name, value] : entries) {
        if (name == key) return value;
    }
    return "";
}

// The whole text must be a number: "48px", "-1" and "" all give the fallback. A number too long
// for long comes back from strtol as its limit and fails the range test.
int Number(const std::string& text, int fallback) {
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < 0 || value > 100000) return fallback;
    return static_cast<int>(value);
}

// The theme the user chose, as GTK keeps it; none when not set.
std::string CurrentThemeName() {
    const std::string config = XdgConfigHome();
    if (config.empty()) return "";
    // GTK 4's setting wins; GTK 3's is read when that file, its group or the name is missing.
    for (const char* version : {"gtk-4.0", "gtk-3.0"}) {
        const KeyFile settings = ReadKeyFile(config + "/" + version + "/settings.ini");
        if (const auto* group = Group(settings, "Settings")) {
            const std::string name = Value(*group, "gtk-icon-theme-name");
            if (!name.empty()) return name;
        }
    }
    return "";
}

// The theme's index.theme is the one in the first base folder that has it.
bool LoadTheme(const std::string& name, const std::vector<std::string>& bases, Theme& theme) {
    // The name comes from a settings file or another theme's Inherits line, so it is checked
    // before it becomes part of a path. Directories are appended, so theme must come in empty.
    if (!SafeName(name)) return false;
    for (const std::string& base : bases) {
        const KeyFile index = ReadKeyFile(base + "/" + name + "/index.theme");
        const auto* main = Group(index, "Icon Theme");
        // A base folder may hold icons of a theme without its index.theme. The search for the
        // index goes on, and LookupInTheme still looks for the icons in each base.
        if (main == nullptr) continue;
        theme.name = name;
        theme.parents = SplitList(Value(*main, "Inherits"));
        std::vector<std::string> listed = SplitList(Value(*main, "Directories"));
        for (const std::string& scaled : SplitList(Value(*main, "ScaledDirectories"))) {
            listed.push_back(scaled);
        }
        for (const std::string& path : listed) {
            const auto* entries = Group(index, path);
            // A listed directory without a section of its own has no known size. One that is
            // absolute or contains ".." could lead out of the theme's folder.
            if (entries == nullptr || path.find("..") != std::string::npos || path[0] == '/') {
                continue;
            }
            ThemeDirectory directory;
            directory.path = path;
            directory.size = Number(Value(*entries, "Size"), 0);
            // Size is the one key a section must have; a missing or malformed one reads as 0 and
            // drops the directory.
            if (directory.size <= 0) continue;
            directory.scale = std::max(1, Number(Value(*entries, "Scale"), 1));
            directory.minSize = Number(Value(*entries, "MinSize"), directory.size);
            directory.maxSize = Number(Value(*entries, "MaxSize"), directory.size);
            directory.threshold = Number(Value(*entries, "Threshold"), 2);
            const std::string type = Value(*entries, "Type");
            // A missing or unknown Type counts as threshold, the standard's default.
            directory.type = type == "Fixed"      ? DirectoryType::fixed
                             : type == "Scalable" ? DirectoryType::scaled
                                                  : DirectoryType::threshold;
            theme.directories.push_back(directory);
        }
        return true;
    }
    return false;
}

// The size is asked for at scale 1: the row's pixel size already holds the
// interface's scale.
bool MatchesSize(const ThemeDirectory& directory, int size) {
    // Directories of another scale are not lost: LookupInTheme's second pass still weighs them by
    // SizeDistance.
    if (directory.scale != 1) return false;
    switch (directory.type) {
        case DirectoryType::fixed:
            return directory.size == size;
        case DirectoryType::scaled:
            return directory.minSize <= size && size <= directory.maxSize;
        case DirectoryType::threshold:
            // Size 48 with threshold 2 matches 46 to 50.
            return directory.size - directory.threshold <= size &&
                   size <= directory.size + directory.threshold;
    }
    return false;
}

// How many pixels the directory's images are from the wanted size, with scale multiplied in; 0 is
// a fit. A fixed 24 at scale 2 is 0 away from 48; a threshold directory of 32 give or take 2, at
// scale 1, is 40 - 34 = 6 away from 40.
int SizeDistance(const ThemeDirectory& directory, int size) {
    const int scale = directory.scale;
    switch (directory.type) {
        case DirectoryType::fixed:
            return std::abs(directory.size * scale - size);
        case DirectoryType::scaled:
            if (size < directory.minSize * scale) return directory.minSize * scale - size;
            if (size > directory.maxSize * scale) return size - directory.maxSize * scale;
            return 0;
        case DirectoryType::threshold:
            if (size < (directory.size - directory.threshold) * scale) {
                return (directory.size - directory.threshold) * scale - size;
            }
            if (size > (directory.size + directory.threshold) * scale) {
                return size - (directory.size + directory.threshold) * scale;
            }
            return 0;
    }
    return 0;
}

constexpr const char* extensions[] = {".png", ".svg"};

// An exact size match first, a PNG before an SVG; else the closest size, a
// PNG where the two are as close.
std::string LookupInTheme(const Theme& theme, const std::string& icon, int size,
                          const std::vector<std::string>& bases) {
    // With the extension outermost, every matching directory in every base is tried for a PNG
    // before any SVG, which also spares opening librsvg.
    for (const char* extension : extensions) {
        for (const ThemeDirectory& directory : theme.directories) {
            if (!MatchesSize(directory, size)) continue;
            for (const std::string& base : bases) {
                const std::string path =
                    base + "/" + theme.name + "/" + directory.path + "/" + icon + extension;
                if (IsFile(path)) return path;
            }
        }
    }
    std::string closest;
    int closestDistance = 0;
    for (const char* extension : extensions) {
        for (const ThemeDirectory& directory : theme.directories) {
            const int distance = SizeDistance(directory, size);
            // Skipping equal distances keeps the earlier find, and as PNG is the first pass it
            // wins a tie: a PNG 8 pixels off loses to an SVG at 0, but a PNG at 0 stays. Testing
            // before the bases also saves needless stat calls.
            if (!closest.empty() && distance >= closestDistance) continue;
            for (const std::string& base : bases) {
                const std::string path =
                    base + "/" + theme.name + "/" + directory.path + "/" + icon + extension;
                if (!IsFile(path)) continue;
                closest = path;
                closestDistance = distance;
                // The first base that has the file wins for this directory; the other directories
                // may still be closer.
                break;
            }
        }
    }
    return closest;
}

// Depth first, parents in the order Inherits lists them. A parent is asked only when the theme
// itself has no file at all for the icon, so a poorly sized icon in the child beats an exact one
// in the parent.
std::string LookupWithParents(const std::string& themeName, const std::string& icon, int size,
                              const std::vector<std::string>& bases,
                              std::set<std::string>& visited) {
    if (!visited.insert(themeName).second) return "";  // an Inherits loop
    Theme theme;
    if (!LoadTheme(themeName, bases, theme)) return "";
    std::string found = LookupInTheme(theme, icon, size, bases);
    for (size_t i = 0; found.empty() && i < theme.parents.size(); ++i) {
        found = LookupWithParents(theme.parents[i], icon, size, bases, visited);
    }
    return found;
}

// Returns the path of the file to load, or "" when no folder has one. A file found here may still
// fail to decode; the search is not resumed then.
std::string FindIconFile(const std::string& icon, int size) {
    if (!SafeName(icon)) return "";
    const std::vector<std::string> bases = BaseFolders();
    std::set<std::string> visited;
    const std::string current = CurrentThemeName();
    std::string found;
    if (!current.empty()) found = LookupWithParents(current, icon, size, bases, visited);
    // Sharing visited with the search above makes this return at once when the current theme
    // already led to hicolor.
    if (found.empty()) found = LookupWithParents("hicolor", icon, size, bases, visited);
    // Files lying directly in a base folder carry no size, so the first hit is taken, a PNG from
    // any base before an SVG.
    for (size_t e = 0; found.empty() && e < std::size(extensions); ++e) {
        for (const std::string& base : bases) {
            const std::string path = base + "/" + icon + extensions[e];
            if (IsFile(path)) {
                found = path;
                break;
            }
        }
    }
    return found;
}

// The whole file, when it is a regular file within the cap.
bool ReadCapped(const std::string& path, std::vector<uint8_t>& bytes) {
    // O_NONBLOCK keeps the open from waiting if the path is a named pipe; O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    // Asked of the open descriptor, not the path, so the type and size belong to the very file
    // read below even if the path has been replaced since the lookup.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
              static_cast<size_t>(info.st_size) <= maxFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        // read may deliver less than asked for. Ending early, by an error or because the file
        // shrank after fstat, leaves done short and the result false.
        while (done < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ok = done == bytes.size();
    }
    close(fd);
    return ok;
}

// Four bytes a pixel, rows from the top without padding. Width 0 means no image.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight
};

// The read position in a borrowed buffer; at never passes the buffer's end, which the subtraction
// in ReadPngBytes depends on.
struct PngSource {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return: it calls PngFailed, which jumps back into DecodePng, so the copy
    // is not reached with too few bytes left.
    if (source->bytes->size() - source->at < count) png_error(png, "truncated");
    std::memcpy(out, source->bytes->data() + source->at, count);
    source->at += count;
}

// libpng requires that an error handler not return. The jump lands at the setjmp in DecodePng,
// where everything is released.
void PngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Given to libpng in place of its default, which prints each warning to stderr.
void PngWarning(png_structp, png_const_charp) {}

// Decoded with libpng's own limits set, so a huge or broken file stops at
// its header or its first bad chunk.
bool DecodePng(const std::vector<uint8_t>& bytes, Image& image) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{&bytes, 0};
    // Volatile: kept across the longjmp of a failure.
    std::vector<png_bytep>* volatile rows = new std::vector<png_bytep>();
    // Returns 0 when set and 1 after a failure in any libpng call below. The rows live on the heap
    // behind a pointer because longjmp runs no destructors; this branch must release whatever the
    // normal end releases.
    if (setjmp(png_jmpbuf(png))) {
        delete rows;
        png_destroy_read_struct(&png, &info, nullptr);
        image = Image{};
        return false;
    }
    png_set_user_limits(png, maxSide, maxSide);
    png_set_chunk_malloc_max(png, maxFileBytes);
    png_set_read_fn(png, &source, ReadPngBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Brings every PNG layout to 8-bit RGBA: palettes, low-bit greys and transparency entries are
    // expanded, 16-bit samples cut to 8, grey copied to three channels, and 0xFF added where there
    // is no alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Has to follow the transformations and precede the row size check: until then libpng reports
    // the file's own layout instead of the converted one.
    png_read_update_info(png, info);
    // libpng writes this many bytes to each row pointer, so any other number would not fit the
    // rows laid out below. The error takes the failure path above.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "layout");
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    // The row pointers lead into image.rgba, which must not be resized until the reading is over.
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        (*rows)[y] = image.rgba.data() + static_cast<size_t>(y) * width * 4;
    }
    png_read_image(png, rows->data());
    // Reads on to the end chunk, so a file cut off after its pixels is refused as well.
    png_read_end(png, nullptr);
    delete rows;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The functions taken from librsvg and, through its own dependencies, cairo
// and GLib. Opened once, never closed; null members when it is not there.
struct SvgLibrary {
    // The types come from the headers through decltype, so each call is checked by the compiler
    // although nothing is linked.
    decltype(&rsvg_handle_new_from_data) newFromData = nullptr;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) sizeInPixels = nullptr;
    decltype(&rsvg_handle_get_intrinsic_dimensions) dimensions = nullptr;
    decltype(&rsvg_handle_render_document) render = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) freeError = nullptr;
    decltype(&cairo_image_surface_create) createSurface = nullptr;
    decltype(&cairo_create) create = nullptr;
    decltype(&cairo_destroy) destroy = nullptr;
    decltype(&cairo_surface_flush) flush = nullptr;
    decltype(&cairo_surface_status) status = nullptr;
    decltype(&cairo_image_surface_get_data) data = nullptr;
    decltype(&cairo_image_surface_get_stride) stride = nullptr;
    decltype(&cairo_surface_destroy) destroySurface = nullptr;
    // True only when every function above was found, so testing this one flag is enough before
    // calling any of them.
    bool loaded = false;
};

// Function is deduced from the member passed in. A false result ends the && chain in Svg, leaving
// later members null.
template <typename Function>
bool Take(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const SvgLibrary& Svg() {
    static SvgLibrary svg;
    static std::once_flag opened;
    // Threads arriving together wait for the one that opens the library. A failure is remembered
    // too: the message appears once and later calls return the empty table.
    std::call_once(opened, [] {
        // RTLD_NOW resolves all functions here, so an unusable library fails at this point and not
        // in the middle of drawing; RTLD_LOCAL keeps its names out of other libraries' lookups.
        void* library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "SVG icons are not drawn: %s\n", dlerror());
            return;
        }
        SvgLibrary found;
        found.loaded =
            Take(library, "rsvg_handle_new_from_data", found.newFromData) &&
            Take(library, "rsvg_handle_get_intrinsic_size_in_pixels", found.sizeInPixels) &&
            Take(library, "rsvg_handle_get_intrinsic_dimensions", found.dimensions) &&
            Take(library, "rsvg_handle_render_document", found.render) &&
            Take(library, "g_object_unref", found.unref) &&
            Take(library, "g_error_free", found.freeError) &&
            Take(library, "cairo_image_surface_create", found.createSurface) &&
            Take(library, "cairo_create", found.create) &&
            Take(library, "cairo_destroy", found.destroy) &&
            Take(library, "cairo_surface_flush", found.flush) &&
            Take(library, "cairo_surface_status", found.status) &&
            Take(library, "cairo_image_surface_get_data", found.data) &&
            Take(library, "cairo_image_surface_get_stride", found.stride) &&
            Take(library, "cairo_surface_destroy", found.destroySurface);
        if (found.loaded) svg = found;
    });
    return svg;
}

// Rendered straight at the size wanted: an SVG has no pixels of its own.
bool RenderSvg(const std::vector<uint8_t>& bytes, int size, Image& image) {
    // Expects size to be at least 1 and image to come in empty, as LoadFile passes them.
    const SvgLibrary& svg = Svg();
    if (!svg.loaded) return false;
    GError* error = nullptr;
    RsvgHandle* handle = svg.newFromData(bytes.data(), bytes.size(), &error);
    if (handle == nullptr) {
        if (error != nullptr) svg.freeError(error);
        return false;
    }
    double width = 0.0, height = 0.0;
    if (!svg.sizeInPixels(handle, &width, &height) || width <= 0.0 || height <= 0.0) {
        // Sized in percent, or not at all: the viewBox's aspect, else square.
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength lengthW = {}, lengthH = {};
        RsvgRectangle viewBox = {};
        svg.dimensions(handle, &hasWidth, &lengthW, &hasHeight, &lengthH, &hasViewBox, &viewBox);
        width = height = 1.0;
        if (hasViewBox && viewBox.width > 0.0 && viewBox.height > 0.0) {
            width = viewBox.width;
            height = viewBox.height;
        }
    }
    // The longer side becomes size: 200 by 100 at 48 gives a fit of 0.24 and 48 by 24. The clamp
    // keeps a very thin drawing at least one pixel thick.
    const double fit = size / std::max(width, height);
    const int w = std::clamp(static_cast<int>(std::lround(width * fit)), 1, size);
    const int h = std::clamp(static_cast<int>(std::lround(height * fit)), 1, size);
    // cairo reports a failed creation through the surface's status, not by null, so the calls
    // below can run regardless and the status is tested once before the pixels are read.
    cairo_surface_t* surface = svg.createSurface(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = svg.create(surface);
    const RsvgRectangle viewport = {0.0, 0.0, static_cast<double>(w), static_cast<double>(h)};
    const bool drawn = svg.render(handle, cr, &viewport, &error);
    if (error != nullptr) svg.freeError(error);
    svg.destroy(cr);
    // cairo asks for a flush before its pixels are read directly.
    svg.flush(surface);
    if (drawn && svg.status(surface) == CAIRO_STATUS_SUCCESS) {
        image.width = w;
        image.height = h;
        image.rgba.resize(static_cast<size_t>(w) * h * 4);
        const unsigned char* data = svg.data(surface);
        // cairo may pad its rows, so they are stepped by stride, while image.rgba is packed at w *
        // 4.
        const int stride = svg.stride(surface);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Premultiplied, native-endian ARGB.
                uint32_t pixel;
                std::memcpy(&pixel, data + static_cast<size_t>(y) * stride + x * 4, 4);
                const uint32_t a = pixel >> 24;
                uint8_t* out = &image.rgba[(static_cast<size_t>(y) * w + x) * 4];
                for (int c = 0; c < 3; ++c) {
                    // Shifts of 16, 8 and 0 pick red, green and blue. They work on the number, so
                    // the machine's byte order does not matter.
                    const uint32_t value = (pixel >> (16 - 8 * c)) & 0xFF;
                    // Back to straight colour, a / 2 rounding to nearest: value 64 at alpha 128
                    // gives (64 * 255 + 64) / 128 = 128. Alpha 0 has no colour to recover and must
                    // not be divided by.
                    out[c] = a == 0
                                 ? 0
                                 : static_cast<uint8_t>(std::min(255u, (value * 255 + a / 2) / a));
                }
                out[3] = static_cast<uint8_t>(a);
            }
        }
    }
    svg.destroySurface(surface);
    svg.unref(handle);
    // The width is still 0 when drawing succeeded but the surface was in error, so both are
    // tested.
    return drawn && image.width > 0;
}

// To fit the square of side size, its aspect kept: an area average going
// down, bilinear going up, both over premultiplied colour so that clear
// pixels lend no colour to their neighbours.
IconPixels Fit(const Image& image, int size) {
    // Needs an image with sides above 0 and a size of at least 1; the scale divides by the longer
    // side.
    IconPixels pixels;
    const double fit = static_cast<double>(size) / std::max(image.width, image.height);
    const int w = std::clamp(static_cast<int>(std::lround(image.width * fit)), 1, size);
    const int h = std::clamp(static_cast<int>(std::lround(image.height * fit)), 1, size);
    pixels.width = w;
    pixels.height = h;
    pixels.rgba.resize(static_cast<size_t>(w) * h * 4);
    // Nothing to resample. An SVG ends here, as RenderSvg has already made its longer side equal
    // to size.
    if (w == image.width && h == image.height) {
        pixels.rgba = image.rgba;
        return pixels;
    }
    // Colour is weighted by alpha as 0 to 1, while alpha itself stays 0 to 255; the division at
    // the end of the loop counts on that.
    auto source = [&](int x, int y, double* out) {
        const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
        const double a = p[3] / 255.0;
        for (int c = 0; c < 3; ++c) out[c] = p[c] * a;
        out[3] = p[3];
    };
    // Source pixels per target pixel along each axis; above 1 the image shrinks.
    const double sx = static_cast<double>(image.width) / w;
    const double sy = static_cast<double>(image.height) / h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum[4] = {0, 0, 0, 0};
            if (sx >= 1.0 && sy >= 1.0) {
                // The target pixel's area in source pixels, edges included in part. From 3 wide to
                // 2, sx is 1.5: the first target pixel covers 0 to 1.5 and takes source pixel 0
                // with weight 1 and pixel 1 with 0.5.
                const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
                double total = 0.0;
                for (int j = static_cast<int>(y0);
                     j < std::min(image.height, static_cast<int>(std::ceil(y1))); ++j) {
                    const double wy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
                    for (int i = static_cast<int>(x0);
                         i < std::min(image.width, static_cast<int>(std::ceil(x1))); ++i) {
                        const double wx = std::min<double>(i + 1, x1) - std::max<double>(i, x0);
                        double p[4];
                        source(i, j, p);
                        for (int c = 0; c < 4; ++c) sum[c] += p[c] * wx * wy;
                        total += wx * wy;
                    }
                }
                // Dividing by the weights actually added, not by sx * sy, keeps the average right
                // where rounding or the image's edge trims the area.
                for (double& c : sum) c /= total;
            } else {
                // Pixel centres lie at half positions. From 2 wide to 4, sx is 0.5: x = 1 gives
                // 1.5 * 0.5 - 0.5 = 0.25, three quarters of pixel 0 and one of pixel 1, while x =
                // 0 gives -0.25 and is clamped to 0.
                const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, image.width - 1.0);
                const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, image.height - 1.0);
                const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                // At the last column or row the neighbour is the pixel itself.
                const int nx = std::min(ix + 1, image.width - 1),
                          ny = std::min(iy + 1, image.height - 1);
                const double tx = fx - ix, ty = fy - iy;
                double p00[4], p10[4], p01[4], p11[4];
                source(ix, iy, p00);
                source(nx, iy, p10);
                source(ix, ny, p01);
                source(nx, ny, p11);
                for (int c = 0; c < 4; ++c) {
                    sum[c] = (p00[c] * (1 - tx) + p10[c] * tx) * (1 - ty) +
                             (p01[c] * (1 - tx) + p11[c] * tx) * ty;
                }
            }
            uint8_t* out = &pixels.rgba[(static_cast<size_t>(y) * w + x) * 4];
            // Undoes the weighting. Opaque white averaged evenly with a clear pixel has colour
            // 127.5 and alpha 127.5: 127.5 * 255 / 127.5 is 255, still white, with alpha rounded
            // to 128.
            const double a = sum[3];
            for (int c = 0; c < 3; ++c) {
                out[c] = a <= 0.0 ? 0
                                  : static_cast<uint8_t>(
                                        std::clamp(std::lround(sum[c] * 255.0 / a), 0l, 255l));
            }
            out[3] = static_cast<uint8_t>(std::clamp(std::lround(a), 0l, 255l));
        }
    }
    return pixels;
}

IconPixels LoadFile(const std::string& path, int size) {
    std::vector<uint8_t> bytes;
    if (!ReadCapped(path, bytes)) return {};
    Image image;
    // The extension decides the decoder. Paths come from FindIconFile, which adds ".png" or ".svg"
    // in lower case, so an exact comparison will do.
    const bool svg = path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
    if (!(svg ? RenderSvg(bytes, size, image) : DecodePng(bytes, image))) return {};
    return Fit(image, size);
}

IconPixels LoadNamed(const std::string& icon, int size) {
    const std::string path = FindIconFile(icon, size);
    if (path.empty()) return {};
    return LoadFile(path, size);
}

}  // namespace

IconPixels LoadApplicationIcon(const IconRequest& request) {
    // The size goes on to clamps with a lower bound of 1 and to pixel buffers, so anything outside
    // 1 to maxSide gets the empty result.
    if (request.pixelSize <= 0 || request.pixelSize > static_cast<int>(maxSide)) return {};
    IconPixels pixels = LoadNamed(request.icon, request.pixelSize);
    // Many players name no icon; their executable's name often is one.
    if (pixels.width == 0 && request.binary != request.icon) {
        // Also reached when a file was found for the icon but did not decode. With both names
        // equal the same search would merely fail again.
        pixels = LoadNamed(request.binary, request.pixelSize);
    }
    return pixels;
}
