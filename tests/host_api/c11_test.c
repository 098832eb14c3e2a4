/* The host-facing header compiled as C11 with strict warnings: it must stay
 * plain C (its layout assertions are checked at compile time right here),
 * and a C program must be able to fill and walk its records. */
#include "gifloader/host_api.h"

#include <stdio.h>
#include <string.h>

static void *make_token(void) { return (void *)(uintptr_t)4; }
static void drop_token(void *token) { (void)token; }

static int32_t activate(int32_t word, void *p1, void *request, void *p2) {
  (void)word;
  (void)p1;
  (void)p2;
  ((loader_request *)request)->result = LOADER_RESULT_REFUSED;
  return 0;
}

static const server_record servers[] = {
    {HOST_CLASS_IMAGE_LOADER, "c_loader", activate, NULL},
    {NULL, NULL, NULL, NULL},
};

/* Not the exported one: the name stays this program's own. */
static const module_descriptor descriptor = {
    HOST_MODULE_HEADER_1, HOST_MODULE_HEADER_2, HOST_MODULE_HEADER_3, make_token, drop_token, servers,
};

int main(void) {
  loader_request request;
  const server_record *s;
  int found = 0;
  memset(&request, 0, sizeof request);
  request.file_name = "x.gif";
  for (s = descriptor.servers; s->class_name != NULL; ++s) {
    if (strcmp(s->class_name, HOST_CLASS_IMAGE_LOADER) == 0) {
      found += s->activate(0, NULL, &request, NULL) == 0;
    }
  }
  descriptor.drop_token(descriptor.make_token());
  if (found != 1 || request.result != LOADER_RESULT_REFUSED || strcmp(HOST_MODULE_DESCRIPTOR_SYMBOL, "_mod_descrip") != 0) {
    fprintf(stderr, "the C view of the host records is wrong\n");
    return 1;
  }
  printf("host_api.h as C11: descriptor %u bytes, request %u bytes, sink %u bytes\n", (unsigned)sizeof(module_descriptor),
         (unsigned)sizeof(loader_request), (unsigned)sizeof(image_sink));
  return 0;
}
