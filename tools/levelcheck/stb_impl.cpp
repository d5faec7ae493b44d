// The single translation unit that compiles the stb image reader for the validator.
#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
// Zeroed allocations: stb_image 2.27 decodes a JPEG scan with whatever Huffman table its
// selectors name, and one that no DHT segment defined was left as uninitialised memory,
// which turned into a read far outside the table. Zeroed, such a table decodes as zeros.
#define STBI_MALLOC(size) calloc(1, size)
#define STBI_REALLOC(p, size) realloc(p, size)
#define STBI_FREE(p) free(p)
#include <stb_image.h>
#pragma GCC diagnostic pop
