/*
 * An example plug-in: a counter. Build it as a shared library named OrvSample.so,
 *
 *     cc -shared -fPIC -I/usr/local/include -o OrvSample.so orv_sample.c
 *
 * put it beside your script (or in ~/.local/share/orvanta/plugins), and use it:
 *
 *     「OrvSample.Counter」を「カウンタ」として利用
 *     カウンタの値は5
 *     カウンタを増やす          # 6
 *     カウンタの倍（3）を表示    # 18
 */
#include <orvanta/plugin.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One instance per script object; calloc in counter_new starts value at 0 and name empty until the
   host sets them. */
typedef struct Counter {
  const OrvHost* host;
  double value;
  char name[256];
} Counter;

/* Formats with up to 15 significant digits, so 6 is sent as "6" rather than "6.000000"; the
   64-byte buffer holds any double printed this way. */
static void reply_number(const OrvHost* host, OrvReply* reply, double n) {
  char text[64];
  snprintf(text, sizeof text, "%.15g", n);
  host->reply(reply, text, strlen(text));
}

/* A NULL return, when calloc fails, tells the host the instance could not be made. */
static void* counter_new(const OrvHost* host) {
  Counter* c = calloc(1, sizeof *c);
  if (c) c->host = host;
  return c;
}

static void counter_free(void* self) {
  free(self);
}

/* Only two names are taken; any other property write is answered ORV_NOT_HANDLED so the host can
   handle it. */
static int counter_set(void* self, const char* name, const char* value, double number,
                       const char* raw, OrvReply* reply) {
  Counter* c = self;
  (void)raw, (void)reply;
  if (strcmp(name, "オブジェクト名") == 0) { /* the host tells the script's name */
    /* snprintf cuts a name longer than 255 bytes and always leaves name terminated. */
    snprintf(c->name, sizeof c->name, "%s", value);
    return ORV_HANDLED;
  }
  if (strcmp(name, "値") == 0) {
    c->value = number;
    return ORV_HANDLED;
  }
  return ORV_NOT_HANDLED;
}

static int counter_get(void* self, const char* name, OrvReply* reply) {
  Counter* c = self;
  if (strcmp(name, "値") == 0) {
    reply_number(c->host, reply, c->value);
    return ORV_HANDLED;
  }
  if (strcmp(name, "名前") == 0) {
    c->host->reply(reply, c->name, strlen(c->name));
    return ORV_HANDLED;
  }
  return ORV_NOT_HANDLED;
}

static int counter_command(void* self, const char* verb, const char* noun, OrvReply* reply) {
  Counter* c = self;
  (void)noun;
  /* strstr matches the verb anywhere in its text, so an inflected or longer verb still counts. */
  if (strstr(verb, "増やす")) {
    c->value += 1;
    return ORV_HANDLED;
  }
  if (strstr(verb, "リセット")) {
    c->value = 0;
    return ORV_HANDLED;
  }
  if (strstr(verb, "壊す")) {
    /* The message is set before ORV_FAILED is returned, since that result makes the host show it. */
    c->host->fail(reply, "カウンタは壊せません");
    return ORV_FAILED;
  }
  return ORV_NOT_HANDLED;
}

static int counter_function(void* self, const char* name, const char* arguments, OrvReply* reply) {
  Counter* c = self;
  if (strcmp(name, "倍") == 0) {
    /* atof gives 0 for non-numeric arguments; with value 6 and "3" the reply is "18". */
    reply_number(c->host, reply, c->value * atof(arguments));
    return ORV_HANDLED;
  }
  return ORV_NOT_HANDLED;
}

static const OrvPluginClass counter_class = {
    ORVANTA_PLUGIN_ABI_VERSION,
    counter_new,
    counter_free,
    NULL, /* not a control: it draws nothing */
    counter_set,
    counter_get,
    counter_command,
    counter_function,
    NULL,
};

const OrvPluginClass* orvanta_plugin_class(const char* class_name) {
  /* Any other class name gets NULL, meaning this library has no such class. */
  if (strcmp(class_name, "Counter") == 0) return &counter_class;
  return NULL;
}
