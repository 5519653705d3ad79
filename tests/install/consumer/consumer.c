/* A program of a user of the installed library: converts its first
 * argument into its second and prints the part that the output claims. */
#include <pdfa.h>
#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: consumer INPUT OUTPUT\n");
        return 2;
    }
    pdfa_init();
    if (!pdfa_convert_2b(argv[1], argv[2])) {
        fprintf(stderr, "consumer: %s\n", pdfa_last_error());
        return 1;
    }
    printf("part %d\n", pdfa_check(argv[2]));
    pdfa_cleanup();
    return 0;
}
