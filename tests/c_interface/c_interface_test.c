/* The C interface as a C99 program uses it, against the emulator (a QVM-D whose
 * temperature settles at once, under local control):
 *
 *     c_interface_test PORT EMULATOR_LOG WORK_FOLDER
 *
 * PORT reaches the emulator (its link on Linux, a COM port under wine);
 * EMULATOR_LOG is its log of the lines it received, which tells what reached
 * the instrument; WORK_FOLDER takes the configuration files. Each case prints
 * what failed; the exit status is the number of failed cases. Waits are bounds
 * on conditions and orderings, never assertions on time. */
#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pause.h"
#include "quorvantidel.h"

static const char *gPort;
static const char *gLog;
static const char *gFolder;
static int gFailed;

#define CHECK(condition)                                                   \
    do {                                                                   \
        if (!(condition)) {                                                \
            printf("  FAILED line %d: %s\n", __LINE__, #condition);        \
            ++gFailed;                                                     \
            return;                                                        \
        }                                                                  \
    } while (0)

#define CHECK_CODE(expected, call)                                                               \
    do {                                                                                         \
        const int32_t code_ = (call);                                                            \
        if (code_ != (expected)) {                                                               \
            char text_[512];                                                                     \
            qv_last_error(source, text_, (int32_t)sizeof text_);                                 \
            printf("  FAILED line %d: %s gave %d, not %d: %s\n", __LINE__, #call, (int)code_,   \
                   (int)(expected), text_);                                                      \
            ++gFailed;                                                                           \
            return;                                                                              \
        }                                                                                        \
    } while (0)

/* The last line the emulator received, and how many it received, from its log
 * ("<ms> < line"). */
static int ReceivedLines(char *last, size_t size) {
    FILE *file = fopen(gLog, "r");
    char entry[512];
    int count = 0;
    last[0] = '\0';
    if (!file) return 0;
    while (fgets(entry, (int)sizeof entry, file)) {
        const char *mark = strstr(entry, " < ");
        if (!mark) continue;
        ++count;
        strncpy(last, mark + 3, size - 1);
        last[size - 1] = '\0';
        last[strcspn(last, "\r\n")] = '\0';
    }
    fclose(file);
    return count;
}

/* Whether the emulator received the line after the first `from` it received. */
static int ReceivedSince(int from, const char *line) {
    FILE *file = fopen(gLog, "r");
    char entry[512];
    int index = 0, found = 0;
    if (!file) return 0;
    while (!found && fgets(entry, (int)sizeof entry, file)) {
        const char *mark = strstr(entry, " < ");
        if (!mark) continue;
        entry[strcspn(entry, "\r\n")] = '\0';
        found = index++ >= from && strcmp(mark + 3, line) == 0;
    }
    fclose(file);
    return found;
}

static int ReceivedCount(void) {
    char last[256];
    return ReceivedLines(last, sizeof last);
}

/* A configuration file of the test's own with this power-on delay [ms]. */
static const char *Config(const char *name, int powerOnDelayMs) {
    static char path[1024];
    FILE *file;
    snprintf(path, sizeof path, "%s/%s", gFolder, name);
    file = fopen(path, "w");
    if (!file) return NULL;
    fprintf(file, "[SETTINGS]\nPOWERONDELAY=%d\n", powerOnDelayMs);
    fclose(file);
    return path;
}

static int SldOn(qv_source *source, int sld) {
    char json[4096];
    char key[64];
    if (qv_status_json(source, json, (int32_t)sizeof json) != QV_OK) return -1;
    snprintf(key, sizeof key, "{\"sld\":%d,\"state\":\"on\"", sld);
    return strstr(json, key) != NULL;
}

static void PortThatCannotBeOpened(void) {
    char path[1024];
    char text[1024];
    qv_source *source = (qv_source *)&path; /* must be set to NULL */
    snprintf(path, sizeof path, "%s/no-such-port", gFolder);
    CHECK(qv_open(path, 1, -1, &source) == QV_ERROR_PORT);
    CHECK(source == NULL);
    CHECK(qv_last_error(NULL, text, (int32_t)sizeof text) == QV_OK);
    /* The command line's message (on Linux with what to do on its next line). */
    CHECK(strncmp(text, "Cannot open port ", 17) == 0 && strstr(text, "no-such-port") != NULL);
    /* A buffer too small says so and holds an empty text. */
    CHECK(qv_last_error(NULL, text, 5) == QV_ERROR_BUFFER && text[0] == '\0');
}

static void IdentitySldsAttenuationAndHandBack(void) {
    qv_source *source = NULL;
    char model[64], serial[64], json[4096], expected[256], last[256];
    int32_t count = 0, step = -2;
    const int before = ReceivedCount();
    CHECK_CODE(QV_OK, qv_open_with_config(gPort, Config("plain.ini", 300), 10, -1, &source));
    CHECK_CODE(QV_OK, qv_model(source, model, (int32_t)sizeof model));
    CHECK_CODE(QV_OK, qv_serial_number(source, serial, (int32_t)sizeof serial));
    CHECK_CODE(QV_OK, qv_sld_count(source, &count));
    CHECK(strcmp(model, "QVM-D") == 0 && count == 2);
    CHECK_CODE(QV_OK, qv_status_json(source, json, (int32_t)sizeof json));
    snprintf(expected, sizeof expected, "\"model\":\"%s\",\"serial_number\":\"%s\"", model, serial);
    CHECK(strstr(json, expected) != NULL);
    CHECK(strstr(json, "\"mode\":\"local\"") != NULL);

    CHECK_CODE(QV_OK, qv_remote(source));
    CHECK_CODE(QV_OK, qv_sld_on(source, 2));
    CHECK(ReceivedSince(before, "UC2"));
    CHECK(SldOn(source, 2) == 1 && SldOn(source, 1) == 0);
    CHECK_CODE(QV_OK, qv_sld_off(source, 2));
    CHECK(SldOn(source, 2) == 0);
    CHECK_CODE(QV_OK, qv_set_attenuation(source, 5));
    CHECK(ReceivedSince(before, "UA5"));
    CHECK_CODE(QV_OK, qv_attenuation(source, &step));
    CHECK(step == 5);
    CHECK_CODE(QV_ERROR_ARGUMENT, qv_set_attenuation(source, 10));
    CHECK_CODE(QV_OK, qv_set_attenuation(source, 0));
    /* Found under local control: closing hands it back. */
    CHECK_CODE(QV_OK, qv_close(source));
    ReceivedLines(last, sizeof last);
    CHECK(strcmp(last, "ML") == 0);
}

static void RefusalGivesItsCodeAndMessage(void) {
    qv_source *source = NULL;
    char text[512];
    CHECK_CODE(QV_OK, qv_open_with_config(gPort, Config("plain.ini", 300), 10, -1, &source));
    CHECK_CODE(QV_OK, qv_set_switch(source, 1, 0));
    CHECK_CODE(QV_ERROR_REFUSED, qv_sld_on(source, 1));
    CHECK(qv_last_error(source, text, (int32_t)sizeof text) == QV_OK);
    CHECK(strcmp(text, "SLD 1 cannot go on: SLD 1 is not enabled (switch SLD1 ENABLE is off)") == 0);
    CHECK_CODE(QV_OK, qv_set_switch(source, 1, 1));
    CHECK_CODE(QV_OK, qv_close(source));
}

static void ThreeRecordLines(void) {
    qv_source *source = NULL;
    qv_recording *recording = NULL;
    char time[64];
    double values[18];
    int32_t count = 0, got = 0;
    int line;
    CHECK_CODE(QV_OK, qv_open_with_config(gPort, Config("plain.ini", 300), 10, 1, &source));
    CHECK_CODE(QV_ERROR_ARGUMENT, qv_record_start(source, 0, -1, -1, &recording));
    CHECK_CODE(QV_ERROR_ARGUMENT, qv_record_start(source, NAN, -1, -1, &recording));
    CHECK_CODE(QV_ERROR_ARGUMENT, qv_record_start(source, 0.2, HUGE_VAL, -1, &recording));
    CHECK(recording == NULL);
    CHECK_CODE(QV_OK, qv_record_start(source, 0.2, -1, -1, &recording));
    for (line = 0; line < 3; ++line) {
        CHECK_CODE(QV_OK, qv_record_next(recording, time, (int32_t)sizeof time, values, 18, &count, &got));
        CHECK(got == 1 && count == 2 + 4 * 2);
        /* ISO 8601 with the offset from UTC; the thermistors' resistance of a settled SLD. */
        CHECK(strlen(time) == 25 && time[10] == 'T');
        CHECK(values[1] == 25 && values[3] > 1000 && values[7] > 1000);
    }
    CHECK_CODE(QV_OK, qv_record_stop(recording));
    CHECK_CODE(QV_OK, qv_close(source));
}

struct Call {
    qv_source *source;
    int32_t code;
    char json[4096];
};

static void *SwitchSld1On(void *argument) {
    struct Call *call = (struct Call *)argument;
    call->code = qv_sld_on(call->source, 1);
    return NULL;
}

static void *ReadStatus(void *argument) {
    struct Call *call = (struct Call *)argument;
    call->code = qv_status_json(call->source, call->json, (int32_t)sizeof call->json);
    return NULL;
}

/* Starts a thread; 0 when it could not be started. */
static int Start(pthread_t *thread, void *(*body)(void *), struct Call *call) {
    return pthread_create(thread, NULL, body, call) == 0;
}

static void SecondThreadsCallWaitsForTheFirst(void) {
    qv_source *source = NULL;
    struct Call on, status;
    pthread_t first, second;
    CHECK_CODE(QV_OK, qv_open_with_config(gPort, Config("delay.ini", 1500), 10, -1, &source));
    CHECK_CODE(QV_OK, qv_remote(source));
    on.source = status.source = source;
    CHECK(Start(&first, SwitchSld1On, &on));
    PauseMs(500); /* the first call is in its power-on delay */
    CHECK(Start(&second, ReadStatus, &status));
    pthread_join(first, NULL);
    pthread_join(second, NULL);
    CHECK(on.code == QV_OK && status.code == QV_OK);
    /* The status was read after the SLD went on. */
    CHECK(strstr(status.json, "{\"sld\":1,\"state\":\"on\"") != NULL);
    CHECK_CODE(QV_OK, qv_sld_off(source, QV_ALL_SLDS));
    CHECK_CODE(QV_OK, qv_close(source));
}

static void CancelDuringThePowerOnDelayLeavesTheSldOff(void) {
    qv_source *source = NULL;
    struct Call on, status;
    pthread_t first, second;
    char last[256];
    const int before = ReceivedCount();
    CHECK_CODE(QV_OK, qv_open_with_config(gPort, Config("slow.ini", 20000), 10, -1, &source));
    on.source = status.source = source;
    CHECK(Start(&first, SwitchSld1On, &on));
    PauseMs(1000); /* the first call is in its power-on delay */
    CHECK(Start(&second, ReadStatus, &status));
    PauseMs(300); /* the second one waits for it */
    CHECK_CODE(QV_OK, qv_cancel(source));
    pthread_join(first, NULL);
    pthread_join(second, NULL);
    CHECK(on.code == QV_ERROR_CANCELLED);
    CHECK(status.code == QV_ERROR_CANCELLED);
    CHECK(ReceivedSince(before, "UC?") && !ReceivedSince(before, "UC1"));
    /* Taken for the call alone, and handed back at its end. */
    ReceivedLines(last, sizeof last);
    CHECK(strcmp(last, "ML") == 0);
    /* The next call runs. */
    CHECK(SldOn(source, 1) == 0);
    CHECK_CODE(QV_OK, qv_close(source));
}

int main(int argc, char **argv) {
    static const struct {
        const char *name;
        void (*run)(void);
    } cases[] = {
        {"a port that cannot be opened", PortThatCannotBeOpened},
        {"identity, SLDs, attenuation, hand-back", IdentitySldsAttenuationAndHandBack},
        {"a refusal", RefusalGivesItsCodeAndMessage},
        {"three record lines", ThreeRecordLines},
        {"a second thread's call waits", SecondThreadsCallWaitsForTheFirst},
        {"cancel during the power-on delay", CancelDuringThePowerOnDelayLeavesTheSldOff},
    };
    size_t i;
    int failedCases = 0;
    if (argc != 4) {
        fprintf(stderr, "usage: %s PORT EMULATOR_LOG WORK_FOLDER\n", argv[0]);
        return 100;
    }
    gPort = argv[1];
    gLog = argv[2];
    gFolder = argv[3];
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const int before = gFailed;
        printf("%s\n", cases[i].name);
        fflush(stdout);
        cases[i].run();
        if (gFailed != before) ++failedCases;
    }
    printf("%d of %d cases failed\n", failedCases, (int)(sizeof cases / sizeof cases[0]));
    return failedCases;
}
