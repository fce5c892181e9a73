// stb_image's decoder, once, for the test that reads hb-view's pictures.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
