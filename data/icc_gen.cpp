// Temporary: the profile generator is being written.
#include <cstdio>
int main(int argc, char **argv) {
    if (argc < 2) return 2;
    FILE *f = fopen(argv[1], "w");
    if (!f) return 1;
    fprintf(f, "#include <stdint.h>\n__attribute__((visibility(\"hidden\"))) const unsigned char g_icc_esrgb[1] = {0};\n__attribute__((visibility(\"hidden\"))) const uint64_t g_icc_esrgb_len = 0;\n");
    return fclose(f) ? 1 : 0;
}
