// SPDX-License-Identifier: MIT
// The floor of the memory measurement: a bare Xlib window of the demo's size that loads and uses
// what the demo needs to show its first frame, and nothing of the framework. It opens the demo's
// face with FreeType and renders the glyphs of the demo's captions at the demo's size, decodes
// the PNG image of the demo's icon (its largest) with libpng, and presents through an MIT-SHM
// image of the window's size; then it only waits for events, putting the frame again on Expose.
//
// usage: memory_floor <font file> <icon file>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <ft2build.h>
#include <png.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 372;
constexpr int kHeight = 227;
constexpr int kPixelHeight = 12;
constexpr const char* kCaptions[] = {"Form1", "Button1", "BorderPanel1", "BorderPanel2"};

[[noreturn]] void Fail(const char* what, const char* detail = "") {
  std::fprintf(stderr, "memory_floor: %s%s\n", what, detail);
  std::exit(1);
}

// Renders each caption's glyphs with FreeType and blends their coverage into the pixels at
// (x, y), one caption a row.
void DrawCaptions(const char* fontFile, uint32_t* pixels) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) Fail("FreeType does not start");
  if (FT_New_Face(library, fontFile, 0, &face) != 0) Fail("cannot open the face ", fontFile);
  if (FT_Set_Pixel_Sizes(face, 0, kPixelHeight) != 0) Fail("the face has no size 12");
  int y = 20;
  for (const char* caption : kCaptions) {
    int x = 20;
    for (const char* c = caption; *c; ++c) {
      if (FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int py = y - face->glyph->bitmap_top + static_cast<int>(row);
        for (unsigned col = 0; col < bitmap.width; ++col) {
          const int px = x + face->glyph->bitmap_left + static_cast<int>(col);
          if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
          const unsigned a = bitmap.buffer[row * bitmap.pitch + col];
          uint32_t& p = pixels[py * kWidth + px];
          const unsigned v = ((p & 0xFF) * (255 - a)) / 255;
          p = v * 0x010101u;
        }
      }
      x += static_cast<int>(face->glyph->advance.x >> 6);
    }
    y += 20;
  }
  // The demo keeps its face open for later captions.
}

// Decodes the icon's PNG image (the first image of the icon file stored as PNG) into BGRA rows and
// returns their size in bytes; the rows and the file's bytes are freed, as the demo frees the
// decoded icon once the window has it.
size_t DecodeIconPng(const char* iconFile) {
  std::FILE* f = std::fopen(iconFile, "rb");
  if (!f) Fail("cannot open the icon ", iconFile);
  std::fseek(f, 0, SEEK_END);
  const long length = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (length < 6 || length > (64 << 20)) Fail("not an icon file: ", iconFile);
  const size_t fileSize = static_cast<size_t>(length);
  auto* bytes = static_cast<unsigned char*>(std::malloc(fileSize));
  if (!bytes || std::fread(bytes, 1, fileSize, f) != fileSize)
    Fail("cannot read the icon ", iconFile);
  std::fclose(f);
  const auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
      v = v << 8 | bytes[at + i];
    return v;
  };
  const uint32_t count = le(4, 2);
  size_t size = 0;
  for (uint32_t i = 0; i < count && size == 0; ++i) {
    const size_t entry = 6 + 16 * static_cast<size_t>(i);
    if (entry + 16 > fileSize) break;
    const uint32_t bytesIn = le(entry + 8, 4), offset = le(entry + 12, 4);
    if (offset > fileSize || bytesIn > fileSize - offset || bytesIn < 8 ||
        std::memcmp(bytes + offset, "\x89PNG", 4) != 0)
      continue;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes + offset, bytesIn))
      Fail("cannot read the icon's PNG: ", image.message);
    image.format = PNG_FORMAT_BGRA;
    size = PNG_IMAGE_SIZE(image);
    void* rows = std::malloc(size);
    if (!rows) Fail("no memory for the icon's image");
    if (!png_image_finish_read(&image, nullptr, rows, 0, nullptr))
      Fail("cannot decode the icon's PNG: ", image.message);
    std::free(rows);
  }
  std::free(bytes);
  if (size == 0) Fail("the icon has no PNG image: ", iconFile);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: memory_floor <font file> <icon file>\n");
    return 2;
  }
  DecodeIconPng(argv[2]);
  Display* d = XOpenDisplay(nullptr);
  if (!d) Fail("cannot open the display");
  if (!XShmQueryExtension(d)) Fail("the server has no MIT-SHM");
  const int screen = DefaultScreen(d);
  const Window win =
      XCreateSimpleWindow(d, RootWindow(d, screen), 326, 270, kWidth, kHeight, 0, 0, 0);
  XStoreName(d, win, "Form1");
  XSelectInput(d, win, ExposureMask | StructureNotifyMask);
  XMapWindow(d, win);

  XShmSegmentInfo shm{};
  XImage* image =
      XShmCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, nullptr, &shm, kWidth, kHeight);
  if (!image) Fail("cannot make a shared image");
  shm.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
  if (shm.shmid < 0) Fail("cannot make a shared segment");
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both sides have let it go
  if (shm.shmaddr == reinterpret_cast<char*>(-1)) Fail("cannot attach the shared segment");
  shm.readOnly = False;
  if (!XShmAttach(d, &shm)) Fail("the server cannot attach the segment");

  auto* pixels = reinterpret_cast<uint32_t*>(image->data);
  for (int i = 0; i < kWidth * kHeight; ++i)
    pixels[i] = 0xF0F0F0;
  DrawCaptions(argv[1], pixels);
  const GC gc = XCreateGC(d, win, 0, nullptr);
  XShmPutImage(d, win, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
  XFlush(d);
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == Expose && ev.xexpose.count == 0) {
      XShmPutImage(d, win, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
      XFlush(d);
    }
  }
}
