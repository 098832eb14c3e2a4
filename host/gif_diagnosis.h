// The host's own look at a GIF file, through the file system and giflib:
// what the file holds (screen, images, the last image's place), and, when a
// module refuses the file, why a loader would refuse it. The module itself
// can say only "result 1"; the host can say which cause it was.
#ifndef KALU7_HOST_GIF_DIAGNOSIS_H
#define KALU7_HOST_GIF_DIAGNOSIS_H

#include <string>

namespace kalu7::host {

struct GifFacts {
  // What the file holds; meaningful when `complete` (the walk reached the
  // trailer without a fault).
  bool complete = false;
  int screen_width = 0;
  int screen_height = 0;
  bool global_map = false;
  int images = 0;  // image records in the file
  struct {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    bool local_map = false;
  } last;  // the last image, when images > 0
  // The first cause found that makes a loader refuse the file, as one line
  // of text; empty when none was found.
  std::string problem;
};

// Looks at the named file in this order: the file system (missing, no
// permission: the system's text; not a regular file), the name (".gif" in
// lower case), the signature (the three letters "GIF", all giflib checks),
// then every record with giflib: a file that ends early, with the byte
// offset and the part it ends in; an invalid LZW minimum code size; image
// data that ends before the declared size is filled; a defect in an image's
// compressed data; an unknown record. Rows are named as the picture's rows,
// with the pass for an interlaced image. Last comes the colour map of the
// last image. Never blocks on a FIFO or device: such files are not opened.
GifFacts diagnose_gif(const std::string &path);

// The reason given when a module refused `path`: the problem found, or a
// plain statement that the file looks valid.
std::string refusal_reason(const GifFacts &facts);

}  // namespace kalu7::host

#endif
