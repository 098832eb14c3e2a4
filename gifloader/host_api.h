/* The records exchanged between the host application and a plug-in module:
 * the whole contract between the two, for module and host authors alike.
 *
 * Plain C layout, usable from C (C11 and later) and C++. The host loads the
 * module file, finds its one export `_mod_descrip`, checks the header words,
 * walks the server list and calls a server's activation function; for an
 * image loader it passes a loader request, through which the loader asks the
 * host for an image sink and delivers the image.
 *
 * Ownership in one line: the module owns the descriptor and the server list
 * (static, read-only, alive while the module is loaded); the host owns the
 * loader request and every image sink; the loader owns nothing beyond one
 * activation call, and every pointer it hands the host (texts, colours, rows)
 * is valid only for the duration of the call that receives it.
 *
 * Threads: a module starts no threads and keeps no state between calls. The
 * host may call activation functions, the token functions and any server on
 * whatever thread it chooses, several at the same time: activations are
 * independent of each other and a loader must give each the same result it
 * would give alone. The calls on one request and its sink all happen on the
 * thread of that activation, inside it.
 */
#ifndef KALU7_GIFLOADER_HOST_API_H
#define KALU7_GIFLOADER_HOST_API_H

#include <stddef.h>
#include <stdint.h>

/* Marks the one symbol a module exports. A module defines `_mod_descrip` in
 * exactly one source file that includes this header; the declaration below
 * gives it external linkage and puts it in the export table. Everything else
 * of a module stays hidden (its build also lists `_mod_descrip` as the only
 * export, so that no library linked into it can add a symbol). */
#ifndef HOST_MODULE_EXPORT
#if defined(_WIN32)
#define HOST_MODULE_EXPORT __declspec(dllexport)
#else
#define HOST_MODULE_EXPORT __attribute__((visibility("default")))
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Module descriptor and server list -------------------------------- */

/* The three header words every module descriptor of this interface carries. */
#define HOST_MODULE_HEADER_1 0x04121994u
#define HOST_MODULE_HEADER_2 3u
#define HOST_MODULE_HEADER_3 0x300u

/* The name under which a module exports its descriptor. */
#define HOST_MODULE_DESCRIPTOR_SYMBOL "_mod_descrip"

/* Class name of image loader servers. */
#define HOST_CLASS_IMAGE_LOADER "ImageLoader"

/* Activation function of a server. The integer and the two opaque host
 * pointers are the host's; a server may ignore them. `request` points to the
 * class's request record (a `loader_request` for an image loader), owned by
 * the host and valid for the duration of the call. Called on whatever thread
 * the host chooses; a call runs to its end before it returns. */
typedef int32_t (*server_activate_fn)(int32_t host_word, void *host_ptr_1,
                                      void *request, void *host_ptr_2);

/* One entry of a module's server list. The list ends with an entry whose four
 * fields are all null. All strings are NUL-terminated and owned by the
 * module; they live as long as the module is loaded. */
typedef struct server_record {
  const char *class_name;     /* host class, e.g. "ImageLoader" */
  const char *server_name;    /* the server's own name */
  server_activate_fn activate;
  const void *aux_info;       /* further descriptive data, or null */
} server_record;

/* The module descriptor, the module's only export. Constant data owned by the
 * module; the host must not write it. */
typedef struct module_descriptor {
  uint32_t header_1;          /* HOST_MODULE_HEADER_1 */
  uint32_t header_2;          /* HOST_MODULE_HEADER_2 */
  uint32_t header_3;          /* HOST_MODULE_HEADER_3 */
  /* Returns an opaque non-null token; allocates nothing. */
  void *(*make_token)(void);
  /* Releases a token; may be given any value, including one never issued. */
  void (*drop_token)(void *token);
  const server_record *servers; /* first entry of the server list */
} module_descriptor;

/* The module's descriptor, its only export. Defined by the module, read by
 * the host through the dynamic loader (dlsym / GetProcAddress); a host never
 * refers to this declaration directly. */
HOST_MODULE_EXPORT extern const module_descriptor _mod_descrip;

/* ---- Image loading ----------------------------------------------------- *
 *
 * One activation of an image loader, in order:
 *   1. The loader tests the file name and reads the file. When it does not
 *      load the file (a name it does not take, a file it cannot read, a file
 *      that ends early or is damaged) it sets the request's result to
 *      LOADER_RESULT_REFUSED and returns without calling begin_image.
 *   2. Otherwise it calls begin_image once, then on the sink, in this order:
 *      set_dimensions; set_parameter IMAGE_PARAM_ASPECT; set_parameter
 *      IMAGE_PARAM_PALETTE_SIZE; set_palette_entry for every index from 0
 *      upwards; put_row for every row from 0 (the top) downwards; finish.
 *      Then end_image with the same sink. The file is closed before finish.
 *   3. finish's result becomes the request's result.
 * A GIF loader delivers the file's last image at that image's own size, with
 * the image's own colour map, else the screen's, cut to 256 entries; the
 * index bytes go out as the file holds them, even those at or beyond the
 * number of palette entries sent. Rows go out top to bottom whether or not
 * the file stores them interlaced. A file whose last image has no colour map
 * and whose screen has none either leaves nothing to send as a palette; the
 * GIF loader refuses it.
 *
 * The aspect text is printf's "%g" of width / height computed in single
 * precision ("1.5" for 3 x 2). For an image of height 0 the quotient is not
 * finite: "inf" for a positive width (C allows "infinity" too), and for a
 * 0 x 0 image (a file without images) a not-a-number whose text is the C
 * library's ("nan", "-nan" and the like). A host that wants the ratio of a
 * zero-height image reads width and height instead. The texts are the same
 * whatever floating-point environment the host's thread runs in (rounding
 * direction, flush-to-zero, denormals-are-zero, unmasked exceptions): the
 * GIF loader computes and formats them in the default environment (round to
 * nearest, exceptions masked) and gives the thread its own settings back
 * before it calls the sink, so the sink runs in the host's environment. A
 * status flag the loader's arithmetic raises (inexact) stays raised. */

/* Image type code given to begin_image: 8-bit palette indices with a palette. */
#define IMAGE_TYPE_PALETTE_8 2
/* Parameter codes of set_parameter. */
#define IMAGE_PARAM_ASPECT 1        /* text: width divided by height, "%g" */
#define IMAGE_PARAM_PALETTE_SIZE 2  /* text: number of palette entries, "%d" */
/* Error code given to finish when the image was delivered whole. */
#define IMAGE_FINISH_OK 0
/* Request result for a file the loader did not load. */
#define LOADER_RESULT_REFUSED 1

/* An image sink: where a loader delivers one image. Owned by the host,
 * obtained from begin_image and valid until it is passed to end_image. Every
 * function takes `sink_context` as its first argument. Pointers passed to
 * these functions (texts, colours, rows) are owned by the loader and valid
 * only during the call: a host that wants to keep the data copies it. */
typedef struct image_sink {
  void *kind;                 /* the host's own; loaders never read it */
  void *sink_context;
  /* Ends the image. error_code is IMAGE_FINISH_OK when the image was
   * delivered whole, non-zero otherwise. The result becomes the request's
   * result. */
  int32_t (*finish)(void *sink_context, int32_t error_code);
  void (*set_dimensions)(void *sink_context, int32_t width, int32_t height);
  /* text is NUL-terminated. */
  void (*set_parameter)(void *sink_context, int32_t code, const char *text);
  /* bytes holds `width` palette indices of row `row` (0 is the top row). */
  void (*put_row)(void *sink_context, int32_t row, const uint8_t *bytes);
  /* rgb holds three bytes: red, green, blue. */
  void (*set_palette_entry)(void *sink_context, int32_t index, const uint8_t *rgb);
} image_sink;

/* What the host hands an image loader's activation function. Owned by the
 * host and valid for the duration of the call. */
typedef struct loader_request {
  void *host_context;         /* first argument of begin_image and end_image */
  int32_t result;             /* written by the loader */
  const char *file_name;      /* NUL-terminated 8-bit text */
  void *extra;                /* the host's own; loaders never read it */
  /* Asks the host for a sink for an image of the given type code. May return
   * null when the host cannot take the image: the loader then delivers
   * nothing, ends no sink and leaves a non-zero result (LOADER_RESULT_REFUSED
   * for the GIF loader). */
  image_sink *(*begin_image)(void *host_context, int32_t image_type);
  /* Tells the host that the loader is done with the sink. */
  void (*end_image)(void *host_context, image_sink *sink);
} loader_request;

/* ---- Layout -------------------------------------------------------------
 * The interface is 64-bit: pointer-sized fields are eight bytes, and the
 * descriptor's three 32-bit words are followed by a four-byte gap. */
#if defined(__cplusplus)
#define HOST_API_STATIC_ASSERT(cond, why) static_assert(cond, why)
#else
#define HOST_API_STATIC_ASSERT(cond, why) _Static_assert(cond, why)
#endif
HOST_API_STATIC_ASSERT(sizeof(void *) == 8, "the host interface is 64-bit");
HOST_API_STATIC_ASSERT(offsetof(module_descriptor, header_3) == 8, "three header words first");
HOST_API_STATIC_ASSERT(offsetof(module_descriptor, make_token) == 16, "a four-byte gap after the header words");
HOST_API_STATIC_ASSERT(offsetof(module_descriptor, servers) == 32, "descriptor layout");
HOST_API_STATIC_ASSERT(sizeof(module_descriptor) == 40, "descriptor size");
HOST_API_STATIC_ASSERT(sizeof(server_record) == 32, "four pointer-sized fields per server");
HOST_API_STATIC_ASSERT(offsetof(loader_request, result) == 8, "request layout");
HOST_API_STATIC_ASSERT(offsetof(loader_request, file_name) == 16, "request layout");
HOST_API_STATIC_ASSERT(offsetof(loader_request, end_image) == 40, "request layout");
HOST_API_STATIC_ASSERT(offsetof(image_sink, finish) == 16, "sink layout");
HOST_API_STATIC_ASSERT(offsetof(image_sink, set_palette_entry) == 48, "sink layout");

#ifdef __cplusplus
}
#endif

#endif
