/* The Quorvantidel light source from any language that calls C: LabVIEW
 * (Call Library Function Node), MATLAB (loadlibrary/calllib), Python (ctypes),
 * C and C++. One library: libquorvantidel.so.0 on Linux, quorvantidel.dll on
 * Windows (C calling convention).
 *
 * A qv_source is one instrument on its port, held open across many calls, with
 * the identification, the remote control taken and handed back, the reply
 * checks, the reconnect and the files of quorvantidel-cli.
 *
 * Every function returns QV_OK (0) on success and one of the negative QV_ERROR_
 * codes on failure; qv_last_error then gives the message, in UTF-8, as the
 * command line prints it, with its remedy. Texts come back in buffers the
 * caller owns, with their size in bytes (the terminating zero included); a
 * buffer too small gives QV_ERROR_BUFFER and an empty text. Numbers are
 * fixed-width integers and doubles; no function needs a callback.
 *
 * One call at a time per source: a call from another thread waits for the one
 * in flight, and qv_cancel stops both. */
#ifndef QUORVANTIDEL_H
#define QUORVANTIDEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes. */
#define QV_OK 0
#define QV_ERROR_PORT (-1)       /* the port cannot be opened, holds no supported instrument, or none is given or saved */
#define QV_ERROR_NO_ANSWER (-2)  /* the instrument does not answer */
#define QV_ERROR_REFUSED (-3)    /* the instrument refused the command, or reported a fault */
#define QV_ERROR_LOST (-4)       /* the instrument went away (unplugged, switched off); it is found again by itself */
#define QV_ERROR_CLOSED (-5)     /* the source is closed (qv_close) */
#define QV_ERROR_ARGUMENT (-6)   /* an argument is out of range, not finite, or NULL */
#define QV_ERROR_CANCELLED (-7)  /* qv_cancel stopped the call; the instrument was put back as the call found it */
#define QV_ERROR_BUFFER (-8)     /* a text buffer is too small */
#define QV_ERROR_FILE (-9)       /* a file cannot be written */
#define QV_ERROR_INTERNAL (-10)  /* anything else; the message says what */

/* The SLD number that stands for every SLD in qv_sld_on and qv_sld_off. */
#define QV_ALL_SLDS 0

typedef struct qv_source qv_source;
typedef struct qv_recording qv_recording;

/* Opening and closing.
 * port: "/dev/ttyUSB0", "ttyUSB0", "COM5", the emulator's link; NULL (or "") takes
 * the port saved in the configuration file the programs read. timeout_s: how long
 * to wait for an answer or for a state asked for. fast_replies: -1 leaves them
 * to FASTREPLIES in the configuration file, 0 off, 1 on. Opens the port and
 * identifies the instrument. */
int32_t qv_open(const char *port, double timeout_s, int32_t fast_replies, qv_source **source);
/* The same with another configuration file than the programs' (NULL: theirs). */
int32_t qv_open_with_config(const char *port, const char *config, double timeout_s, int32_t fast_replies,
                            qv_source **source);
/* Ends the recordings still open, hands the instrument back as it was found and
 * gives the port back; the source is freed once its recordings are stopped. A
 * call of another thread is stopped at its next command and waited for (up to
 * 10 s). The source may not be used afterwards, except by its recordings. */
int32_t qv_close(qv_source *source);
/* The message of the source's last failed call; with source NULL, why the
 * calling thread's last qv_open failed. */
int32_t qv_last_error(const qv_source *source, char *text, int32_t size);
/* Stops the call in flight at its next command, and calls waiting for it,
 * putting the instrument back as Ctrl+C does in the command line. Safe from
 * any thread and from a signal handler. */
int32_t qv_cancel(qv_source *source);

/* What the instrument said when the port was opened; never waits for a call. */
int32_t qv_model(qv_source *source, char *text, int32_t size);
int32_t qv_serial_number(qv_source *source, char *text, int32_t size);
int32_t qv_firmware(qv_source *source, char *text, int32_t size);
int32_t qv_sld_count(qv_source *source, int32_t *count);
int32_t qv_port(qv_source *source, char *text, int32_t size);
int32_t qv_fast_replies(qv_source *source, int32_t *on);
/* What the window program would show in a box, and the course of a recording,
 * oldest first: how many there are, and one by its index from 0. */
int32_t qv_message_count(qv_source *source, int32_t *count);
int32_t qv_message(qv_source *source, int32_t index, char *text, int32_t size);

/* The instrument on its port: connected 1 when it is there now. */
int32_t qv_connected(qv_source *source, int32_t *connected);
/* Waits for an instrument that went away; timeout_s < 0 waits as long as it
 * takes. back: 1 when it is back and identified, 0 when the time ran out. */
int32_t qv_wait_for_instrument(qv_source *source, double timeout_s, int32_t *back);

/* Remote control until qv_local or qv_close, which hands it back when it was
 * found under local control. Other calls that need remote control take it for
 * the call alone and hand it back. */
int32_t qv_remote(qv_source *source);
int32_t qv_local(qv_source *source);

/* The JSON object of `quorvantidel-cli status --json`, one line. */
int32_t qv_status_json(qv_source *source, char *json, int32_t size);
/* SLD 1 to 4, or QV_ALL_SLDS. On waits for the temperature to settle, then for
 * the power-on delay; cancelled, the SLD stays off. */
int32_t qv_sld_on(qv_source *source, int32_t sld);
int32_t qv_sld_off(qv_source *source, int32_t sld);
/* The measured values of SLD 1 to 4: I_TEC [A], T_REAL [Ohm], I_REAL [mA],
 * IPD_REAL [uA]. */
int32_t qv_monitor(qv_source *source, int32_t sld, double *i_tec, double *t_real, double *i_real,
                   double *ipd_real);
/* The attenuation step 0 to 9; -1 without an attenuator. */
int32_t qv_attenuation(qv_source *source, int32_t *step);
int32_t qv_set_attenuation(qv_source *source, int32_t step);
/* The switches: bit n-1 set when switch n is on (1 to 4 the SLDs' enable
 * switches, 6 remote control, 7 power monitor). */
int32_t qv_switches(qv_source *source, int32_t *on_bits);
/* One switch by its number; only while every SLD is off. */
int32_t qv_set_switch(qv_source *source, int32_t number, int32_t on);

/* The self-test of the window program. report: the RTF file (".rtf" added to a
 * name without an extension); text: a text copy, or NULL. passed: 1 when no SLD
 * failed a check and every query was answered. */
int32_t qv_selftest(qv_source *source, const char *report, const char *text, int32_t *passed);
/* The steps the running (or last) self-test has begun, readable from any thread
 * while it runs: how many, and one by its index from 0 ("Step 3 of 12: Optical
 * unit") with the share of the test done at its start (0 to 1). */
int32_t qv_selftest_step_count(qv_source *source, int32_t *count);
int32_t qv_selftest_step(qv_source *source, int32_t index, char *text, int32_t size, double *fraction);
/* The last self-test's outcome, lines parted by "\n": how each SLD fared, and
 * the whole report. */
int32_t qv_selftest_results(qv_source *source, char *text, int32_t size);
int32_t qv_selftest_report(qv_source *source, char *text, int32_t size);

/* Recording: one line of measured values per interval, the instrument held
 * under remote control until the last line or qv_record_stop. duration_s < 0:
 * until stopped; timeout_s < 0: the source's timeout (the longest pause without
 * a line). */
int32_t qv_record_start(qv_source *source, double interval_s, double duration_s, double timeout_s,
                        qv_recording **recording);
/* Waits for the next line. got_line 0: the recording is over. time: ISO 8601
 * with the offset from UTC. values: the output power [mW], the temperature [C],
 * then for each SLD its I_TEC, T_REAL, I_REAL, IPD_REAL; count: how many were
 * written (2 + 4 x qv_sld_count). */
int32_t qv_record_next(qv_recording *recording, char *time, int32_t time_size, double *values, int32_t values_size,
                       int32_t *count, int32_t *got_line);
/* Once the lines come later than the interval asks: what the command line says
 * about it ("a line every 3.4 s: ..."); empty before. */
int32_t qv_record_pace(qv_recording *recording, char *text, int32_t size);
/* Ends the recording, hands back what it took and frees it. */
int32_t qv_record_stop(qv_recording *recording);

#ifdef __cplusplus
}
#endif

#endif /* QUORVANTIDEL_H */
