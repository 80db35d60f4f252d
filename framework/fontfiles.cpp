// SPDX-License-Identifier: MIT
// The faces' sources, through fontconfig when the build's file does not do, and their files
// mapped (fontfiles.h).
#include "framework/fontfiles.h"

#include <fontconfig/fontconfig.h>
#if defined(__unix__)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

namespace bp {

namespace fontfiles {

namespace {

// The file of the default face, when it is known without fontconfig.
std::optional<std::string>& DefaultFaceFile() {
#ifdef BP_DEFAULT_FACE_FILE
  // A static inside the function is made on the first call, so SetDefaultFaceFile can be used even
  // while other files' globals are still being initialised.
  static std::optional<std::string> file{BP_DEFAULT_FACE_FILE};
#else
  static std::optional<std::string> file;
#endif
  return file;
}

// An empty name and "default" choose the same face here, but Source keys its entries by the name
// as given, so the two spellings are stored separately.
bool ByDefault(const TFontSpec& request) {
  return request.Name.empty() || request.Name == "default";
}

}  // namespace

// The pointer leads into the static string and holds until SetDefaultFaceFile changes it; Source
// copies the path at once.
const char* BuildTimeDefaultFace() {
  const std::optional<std::string>& file = DefaultFaceFile();
  if (!file) return nullptr;
  // Only the presence of a variable counts: one set to an empty value also turns the build's file
  // down.
  for (const char* v : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
    if (std::getenv(v) != nullptr) return nullptr;
  return file->c_str();
}

// Fontconfig's functions, from the library opened when first needed.
struct TFaceFinder::TFontconfig {
  // The branch without dlopen fills these members by position, so a function added here needs its
  // place in that list as well as a get line in Load.
  FcBool (*Init)();
  void (*Fini)();
  FcPattern* (*PatternCreate)();
  FcBool (*PatternAddString)(FcPattern*, const char*, const FcChar8*);
  FcBool (*PatternAddInteger)(FcPattern*, const char*, int);
  FcBool (*ConfigSubstitute)(FcConfig*, FcPattern*, FcMatchKind);
  void (*DefaultSubstitute)(FcPattern*);
  FcPattern* (*FontMatch)(FcConfig*, FcPattern*, FcResult*);
  FcResult (*PatternGetString)(const FcPattern*, const char*, int, FcChar8**);
  FcResult (*PatternGetInteger)(const FcPattern*, const char*, int, int*);
  void (*PatternDestroy)(FcPattern*);
  FcFontSet* (*FontSort)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*);
  void (*FontSetDestroy)(FcFontSet*);
  FcCharSet* (*CharSetCreate)();
  FcBool (*CharSetAddChar)(FcCharSet*, FcChar32);
  void (*CharSetDestroy)(FcCharSet*);
  FcBool (*CharSetHasChar)(const FcCharSet*, FcChar32);
  FcBool (*PatternAddCharSet)(FcPattern*, const char*, const FcCharSet*);
  FcResult (*PatternGetCharSet)(const FcPattern*, const char*, int, FcCharSet**);

  // Nothing (a null Init) when the library or one of its functions is missing.
  static TFontconfig Load() {
    TFontconfig fc{};
#if defined(__unix__)
    // The handle is not closed, since the pointers taken from it must stay valid after Load
    // returns the table by value.
    void* lib = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return fc;
    bool all = true;
    // The cast takes its type from the member passed in, so only the name string ties a pointer to
    // the right function; all stays false after the first one not found.
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      all = all && fn != nullptr;
    };
    get(fc.Init, "FcInit");
    get(fc.Fini, "FcFini");
    get(fc.PatternCreate, "FcPatternCreate");
    get(fc.PatternAddString, "FcPatternAddString");
    get(fc.PatternAddInteger, "FcPatternAddInteger");
    get(fc.ConfigSubstitute, "FcConfigSubstitute");
    get(fc.DefaultSubstitute, "FcDefaultSubstitute");
    get(fc.FontMatch, "FcFontMatch");
    get(fc.PatternGetString, "FcPatternGetString");
    get(fc.PatternGetInteger, "FcPatternGetInteger");
    get(fc.PatternDestroy, "FcPatternDestroy");
    get(fc.FontSort, "FcFontSort");
    get(fc.FontSetDestroy, "FcFontSetDestroy");
    get(fc.CharSetCreate, "FcCharSetCreate");
    get(fc.CharSetAddChar, "FcCharSetAddChar");
    get(fc.CharSetDestroy, "FcCharSetDestroy");
    get(fc.CharSetHasChar, "FcCharSetHasChar");
    get(fc.PatternAddCharSet, "FcPatternAddCharSet");
    get(fc.PatternGetCharSet, "FcPatternGetCharSet");
    // A partly filled table is marked unusable as a whole, so the other methods can call any
    // member without testing it.
    if (!all) fc.Init = nullptr;
#else
    fc = {FcInit,
          FcFini,
          FcPatternCreate,
          FcPatternAddString,
          FcPatternAddInteger,
          FcConfigSubstitute,
          FcDefaultSubstitute,
          FcFontMatch,
          FcPatternGetString,
          FcPatternGetInteger,
          FcPatternDestroy,
          FcFontSort,
          FcFontSetDestroy,
          FcCharSetCreate,
          FcCharSetAddChar,
          FcCharSetDestroy,
          FcCharSetHasChar,
          FcPatternAddCharSet,
          FcPatternGetCharSet};
#endif
    return fc;
  }

  // The pattern fontconfig is asked with for a request, and for a character when not 0.
  FcPattern* Pattern(const TFontSpec& request, char32_t covering = 0) const {
    // The caller owns the pattern returned and must give it to PatternDestroy.
    FcPattern* pattern = PatternCreate();
    if (covering != 0) {
      FcCharSet* chars = CharSetCreate();
      CharSetAddChar(chars, covering);
      PatternAddCharSet(pattern, FC_CHARSET, chars);
      // The pattern holds its own reference to the set, so ours is released here.
      CharSetDestroy(chars);
    }
    if (ByDefault(request)) {
      // Named first, so that what else a machine has installed does not change the picture;
      // the generic family only where DejaVu Sans is missing.
      for (const char* family : {"DejaVu Sans", "sans-serif"})
        PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    } else {
      PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.Name.c_str()));
    }
    PatternAddInteger(pattern, FC_WEIGHT, request.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    PatternAddInteger(pattern, FC_SLANT, request.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The configuration's rules must see the request's family, weight and slant first; the
    // defaults then fill in only what is still unset. Matching and sorting expect both steps done,
    // in this order.
    ConfigSubstitute(nullptr, pattern, FcMatchPattern);
    DefaultSubstitute(pattern);
    return pattern;
  }

  // The character set belongs to the font's pattern and is not released here. A font that lists
  // none counts as not covering.
  bool Covers(const FcPattern* font, char32_t cp) const {
    FcCharSet* chars = nullptr;
    return PatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && chars != nullptr &&
           CharSetHasChar(chars, cp) == FcTrue;
  }

  // The file and face index of a matched or offered pattern; false when it names no file.
  bool FileOf(const FcPattern* font, TFaceSource& src) const {
    // The string belongs to the pattern, so it is copied into src before the caller destroys that
    // pattern. On failure src is left untouched, with Found still false for a new source.
    FcChar8* file = nullptr;
    if (PatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return false;
    src.Found = true;
    src.File = reinterpret_cast<const char*>(file);
    src.Index = 0;
    int index = 0;
    if (PatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) src.Index = index;
    return true;
  }
};

TFaceFinder::TFaceFinder() = default;

TFaceFinder::~TFaceFinder() {
  // Nothing else in the process uses fontconfig; without this its start-up data shows as leaks.
  if (FFontconfigReady) FFc->Fini();
}

const TFaceFinder::TFontconfig* TFaceFinder::Fontconfig() {
  if (!FFontconfigTried) {
    // Set before the attempt, so a library that is missing or fails to start is not tried again by
    // this finder.
    FFontconfigTried = true;
    FFc = std::make_unique<TFontconfig>(TFontconfig::Load());
    // Init is tested before it is called because Load leaves it null on failure.
    FFontconfigReady = FFc->Init != nullptr && FFc->Init() == FcTrue;
  }
  return FFontconfigReady ? FFc.get() : nullptr;
}

TFaceSource& TFaceFinder::Source(const TFontSpec& request, bool askFontconfig) {
  const char* built = ByDefault(request) && !request.Bold && !request.Italic && !askFontconfig
                          ? BuildTimeDefaultFace()
                          : nullptr;
  // The last part separates the build's file from fontconfig's answer to the same request. For the
  // name "default", plain style, the first lookup may store (default, false, false, true); asking
  // again with askFontconfig uses (default, false, false, false) and so does not get the build's
  // file back.
  auto key = std::make_tuple(request.Name, request.Bold, request.Italic, built != nullptr);
  if (auto it = FSources.find(key); it != FSources.end()) return it->second;
  TFaceSource src;
  src.Bold = request.Bold;
  src.Italic = request.Italic;
  if (built != nullptr) {
    src.Found = true;
    src.FromBuild = true;
    src.File = built;
#ifdef BP_DEFAULT_FACE_INDEX
    src.Index = BP_DEFAULT_FACE_INDEX;
#endif
  } else if (const TFontconfig* fc = Fontconfig()) {
    FcPattern* pattern = fc->Pattern(request);
    FcResult result;
    if (FcPattern* match = fc->FontMatch(nullptr, pattern, &result)) {
      // The result can be ignored: when the match names no file, Found stays false and the source
      // is stored that way.
      fc->FileOf(match, src);
      fc->PatternDestroy(match);
    }
    fc->PatternDestroy(pattern);
  }
  // Failures are stored too, so they are not asked for again. Later insertions into a std::map do
  // not move its elements, which keeps the returned reference valid.
  return FSources.emplace(std::move(key), std::move(src)).first->second;
}

bool TFaceFinder::Offered(const TFontSpec& request, const std::function<bool(TFaceSource&)>& take,
                          char32_t covering) {
  const TFontconfig* fc = Fontconfig();
  if (fc == nullptr) return false;
  FcPattern* pattern = fc->Pattern(request, covering);
  FcResult result;
  // FcFalse asks for the untrimmed list, which keeps fonts that add no characters beyond those
  // ranked before them.
  FcFontSet* set = fc->FontSort(nullptr, pattern, FcFalse, nullptr, &result);
  fc->PatternDestroy(pattern);
  // Still true, because false is kept for fontconfig not starting; take is just not called.
  if (set == nullptr) return true;
  for (int i = 0; i < set->nfont; ++i) {
    TFaceSource candidate;
    candidate.Bold = request.Bold;
    candidate.Italic = request.Italic;
    // The character in the pattern only influences the ranking, so fonts lacking it can still be
    // in the list and are passed over here.
    if (covering != 0 && !fc->Covers(set->fonts[i], covering)) continue;
    if (fc->FileOf(set->fonts[i], candidate) && take(candidate)) break;
  }
  fc->FontSetDestroy(set);
  return true;
}

// Failures are not thrown: afterwards either Data() is set, or it is null and Error() says why.
TMappedFile::TMappedFile(const std::string& path) {
#if defined(__unix__)
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno);
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Fail(errno);
  } else if (!S_ISREG(st.st_mode) || st.st_size <= 0) {
    // These two cases bypass Fail, so they count as lasting. An empty file is caught before mmap,
    // which refuses a length of 0.
    FError = S_ISREG(st.st_mode) ? "the file is empty" : "not a file";
  } else {
    // The mapping outlives the descriptor, which is closed below whether or not this succeeds.
    void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED)
      Fail(errno);
    else {
      FData = static_cast<const unsigned char*>(p);
      FSize = static_cast<size_t>(st.st_size);
    }
  }
  ::close(fd);
#else
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    Fail(errno);
    return;
  }
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  // Reads until fread returns 0: a file of 150000 bytes arrives as 65536, 65536 and 18928. Zero
  // means either the end or an error, which ferror tells apart before the stream is closed.
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || bytes.empty()) {
    FError = failed ? "the file cannot be read" : "the file is empty";
    return;
  }
  FCopy = std::move(bytes);
  // Taken after the move, so that it points into the member, which is not changed again.
  FData = FCopy.data();
  FSize = FCopy.size();
#endif
}

TMappedFile::~TMappedFile() {
#if defined(__unix__)
  if (FData != nullptr) ::munmap(const_cast<unsigned char*>(FData), FSize);
#endif
}

void TMappedFile::Fail(int error) {
  FError = std::strerror(error);
  // These errors come from a passing shortage or an interruption, so Lasting() is false for them;
  // a missing file (ENOENT) is lasting.
  FTransient =
      error == EMFILE || error == ENFILE || error == ENOMEM || error == EAGAIN || error == EINTR;
}

}  // namespace fontfiles

// The path is copied, and nullptr also clears one set by the build. A source that a TFaceFinder
// has already stored keeps its old path, so call this before the first lookup.
void SetDefaultFaceFile(const char* path) {
  if (path != nullptr)
    fontfiles::DefaultFaceFile() = path;
  else
    fontfiles::DefaultFaceFile().reset();
}

}  // namespace bp
