/* quorvine-pdfa: turn PDF files into PDF/A-1b or PDF/A-2b, tell which PDF/A
 * part a file claims, and describe a file in a short JSON report.
 *
 * The library keeps process-wide state (the last-error text, the report
 * buffer, work tables); calls must not run at the same time. A host that
 * uses it from several threads serialises the calls itself. */
#ifndef QUORVINE_PDFA_H
#define QUORVINE_PDFA_H

#if defined(__GNUC__) || defined(__clang__)
#define PDFA_API __attribute__((visibility("default")))
#else
#define PDFA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Clears the last-error text and reads the embedded font's facts. Optional;
 * always returns 1. */
PDFA_API int pdfa_init(void);

/* Clears the last-error text. */
PDFA_API void pdfa_cleanup(void);

/* The last failure as one English sentence; "" when there is none. Never
 * null. Valid until the next call of the library. */
PDFA_API const char *pdfa_last_error(void);

/* Convert the PDF at input_path into a PDF/A-1b (or PDF/A-2b) file at
 * output_path. Returns 1 when the output was written, 0 on any failure (the
 * reason is in pdfa_last_error). On failure the output path is untouched. */
PDFA_API int pdfa_convert_1b(const char *input_path, const char *output_path);
PDFA_API int pdfa_convert_2b(const char *input_path, const char *output_path);

/* The PDF/A part (1, 2 or 3) that the file claims; 0 when it claims none or
 * cannot be read. Nothing is validated. */
PDFA_API int pdfa_check(const char *path);

/* A JSON description of the file. The text lives in a library buffer that
 * the next pdfa_report call overwrites; never null. */
PDFA_API const char *pdfa_report(const char *path);

#ifdef __cplusplus
}
#endif

#endif
