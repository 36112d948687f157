/*
 * Orvanta plug-ins: the C interface between orvalis and a plug-in library.
 *
 * A plug-in library is a shared object that exports one function,
 *
 *     const OrvPluginClass* orvanta_plugin_class(const char* class_name);
 *
 * which answers the class of that name, or NULL when the library has none. A script
 * names a plug-in by its component identifier "Library.Class" (with "利用", or through
 * the "プログラム" property of an extension object); orvalis looks for the library
 * "Library.so" or "libLibrary.so", in this order, in
 *
 *   1. the folder of the running script,
 *   2. the folder of the orvalis program,
 *   3. $XDG_DATA_HOME/orvanta/plugins (~/.local/share/orvanta/plugins).
 *
 * Nothing is copied anywhere and nothing is registered: a library is used where it lies.
 *
 * All texts are UTF-8 and NUL-terminated. Texts handed to a plug-in live until its
 * function returns. A plug-in answers texts through the reply functions of the host;
 * a function of a class may be NULL when the class has no such member.
 */
#ifndef ORVANTA_PLUGIN_H
#define ORVANTA_PLUGIN_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVANTA_PLUGIN_ABI_VERSION 1
#define ORVANTA_PLUGIN_ENTRY "orvanta_plugin_class"

/* What a member of a plug-in answers. */
#define ORV_HANDLED 0     /* done */
#define ORV_NOT_HANDLED 1 /* the name or the command is not the plug-in's */
#define ORV_FAILED 2      /* done but failed: the error set with host->fail is shown */

/* Where the answer of one call goes; owned by the host. */
typedef struct OrvReply OrvReply;

/* What the host offers a plug-in; handed to set_orv_class and valid while the plug-in
 * lives. */
typedef struct OrvHost {
  int abi_version; /* ORVANTA_PLUGIN_ABI_VERSION of the host */
  /* The text a get_data or run_function call answers (length in bytes). */
  void (*reply)(OrvReply* reply, const char* utf8, size_t length);
  /* A failure with its description, shown to the script as an error. */
  void (*fail)(OrvReply* reply, const char* utf8);
  /* The folder of the running script, with a trailing "/". */
  const char* script_folder;
  void* host_data; /* the host's own */
} OrvHost;

/* A plug-in class: its members, called on one instance each. */
typedef struct OrvPluginClass {
  int abi_version; /* ORVANTA_PLUGIN_ABI_VERSION the plug-in was built for */

  /* Makes an instance and hands it the host; NULL when it cannot be made. A class
   * without this member is not a plug-in. */
  void* (*set_orv_class)(const OrvHost* host);
  /* Releases the instance at the end of the run. */
  void (*destroy)(void* self);

  /* Control plug-ins only: the host element the plug-in shows itself in, by its script
   * name (a picture box). Called again with NULL whenever the plug-in should refresh. A
   * class without it cannot be made as an element of a window. */
  int (*set_orv_object)(void* self, const char* picture_name);

  /* A property write: the name, the value evaluated, its number and the value as
   * written. */
  int (*set_data)(void* self, const char* name, const char* value, double number, const char* raw,
                  OrvReply* reply);
  /* A property read; the value goes to host->reply. */
  int (*get_data)(void* self, const char* name, OrvReply* reply);
  /* A statement addressed to the object: its verb and the rest of its text. */
  int (*run_command)(void* self, const char* verb, const char* noun, OrvReply* reply);
  /* A function of the object, read in a value as NAME（ARGUMENTS）; the result goes to
   * host->reply. */
  int (*run_function)(void* self, const char* name, const char* arguments, OrvReply* reply);
  /* The plug-in's window, when it has one; 0 otherwise. */
  unsigned long (*window_handle)(void* self);
} OrvPluginClass;

typedef const OrvPluginClass* (*OrvPluginEntry)(const char* class_name);

#ifdef __cplusplus
}
#endif

#endif /* ORVANTA_PLUGIN_H */
