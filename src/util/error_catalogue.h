// The catalogue of script errors: a name for every error number the run time reports, and
// every message text it shows with them. Call sites name an error here; they never write a
// number or a message of their own.
#pragma once

#include <span>

#include "util/text.h"

namespace orv {

// Error numbers, as a script sees them through "エラー番号" and in the error box.
enum class ErrorCode : int {
  // Numbers that carry no message of their own: a message of ErrorText goes with them, or
  // for HostMessage the host's own text.
  Unnumbered = 0,             // bracket counts, damaged protection settings, missing settings
  InvalidValue = 90,          // a value given to a command or a function is unusable
  CommandNotCarriedOut = 91,  // a command cannot be done the way it was written
  InvalidTimerInterval = 48,  // a timer's interval is not a usable number of milliseconds
  HostMessage = 699,          // a message handed in by a debugging host

  // Numbers with a message in the message table.
  UnknownCommand = 1,
  BadIfSyntax = 2,
  UnreadableCondition = 3,
  FunctionNumberOutOfRange = 4,
  NegativeNumber = 5,
  UnknownFunctionOrArray = 6,
  MissingSpace = 7,
  InvalidNumber = 8,
  NoSuchRow = 9,
  NoSuchColumn = 10,
  NumberTooLarge = 11,
  AssignmentToCommand = 12,
  TooFewSeparators = 21,
  MissingCornerBrackets = 22,
  MissingClosingParenthesis = 23,
  MissingIfEnd = 24,
  MissingDictionaryVariable = 25,
  RegistryWriteFailed = 26,
  InputMethodRequired = 27,
  RegexUnavailable = 28,
  LabelNotFound = 29,
  RegistryDeleteFailed = 30,
  NumberOutOfRange = 31,
  InvalidKey = 32,
  AssignmentToFunction = 33,
  MissingFunctionArguments = 34,
  MissingCommandArguments = 35,
  InvalidCommandNumber = 36,
  NegativeArrayIndex = 37,
  InvalidRegex = 38,
  SettingsFileWriteFailed = 39,
  NotSpecified = 40,
  NotSpecifiedCorrectly = 41,
  MissingBranchEnd = 42,
  UnknownCause = 999,
  InvalidObjectToRemove = 101,
  UnknownProperty = 102,
  UnknownObjectKind = 103,
  ObjectNotFound = 104,
  MissingObject = 105,
  NotSelectable = 106,
  MissingPanelNumber = 107,
  NoSuchItem = 108,
  FileNotFound = 201,
  InvalidOrReadOnlyFolder = 202,
  CannotSaveFile = 203,
  FileNotFoundUnquoted = 204,
  UnsupportedArchiveFormat = 205,
  UnknownArchiveFormat = 206,
  CompressionFailed = 207,
  ExtractionFailed = 208,
  NotAnApplication = 209,
  CannotOpen = 210,
  InvalidFolderName = 211,
  ShortcutFailed = 212,
  PrintFailed = 301,
  ObjectCannotPrint = 302,
  InvalidPrinterNumber = 303,
  Mp3LibraryMissing = 401,
  Mp3PlaybackFailed = 402,
  Mp3SettingFailed = 403,
  MediaCommandFailed = 499,
  MissingSaveTarget = 501,
  PngReadFailed = 502,
  NativeLibraryNotFound = 601,
  NativeRoutineNotFound = 602,
  PluginUnavailable = 603,
  NativeCallFailed = 604,
  DeclaresBuiltInName = 605,
  PluginNotFound = 606,
  NotAPlugin = 607,
  PluginNotAControl = 608,
  FtpConnectFailed = 701,
  FtpUploadFailed = 702,
  DownloadFailed = 703,
  RestrictedCommand = 99,
};

// Messages reported under a number they share with other messages, or under a number whose
// table message does not fit the case.
enum class ErrorText : int {
  MissingOpeningParentheses,
  MissingClosingParentheses,
  RestrictionSettingsDamaged,
  MissingSettingArguments,
  TooManyDigits,
  DictionaryNotAStructure,
  InvalidAddress,
  NameAlreadyUsed,
  InvalidByteArray,
  MissingAttribute,
  ProtectedKey,
  FileOperationFailed,
  UseShorterImmediateForm,
  CannotOpenWithOperation,
  FileOpenerNotStarted,
  BadIfOrRepeatSyntax,
  ProcedureTakesNoArguments,
  AboutNotUsed,
  ContentTooLarge,
  TimerIntervalTooLong,
  TimerIntervalInvalid,
  MenuItemMissing,
  MenuProcedureNeedsWindow,
  SettingsStoreUnreadable,
  SettingsStoreUnsafe,
  HttpNameNotResolved,
  HttpConnectionRefused,
  HttpNoAnswer,
  HttpTooManyRedirects,
  HttpNotHttp,
  HttpClosedWithoutReply,
  HttpTlsFailed,
  HttpBodyCutShort,
  HttpBadLength,
  HttpTooSlow,
  HttpDeadline,
  HttpBodyTooLarge,
  HttpFailed,
  DamagedPackagedProgram,
  // The boxes of a packaged program's start; a "%2" there is the program's path.
  NoAttachedProgram,
  PackagedImageSizeUnknown,
  DamagedAttachments,
  EmptyPackagedProgram,
  AttachmentFolderNotMade,
  AttachmentNotWritten,
  NotationMissingChordEnd,
  NotationMissingTupletEnd,
  NotationUnknownNoteName,
  Mp3SettingNotPossible,
  AddPicturesFirst,
};

// Fixed texts that fill the "%1" of a message: what went wrong, or what to give. A "%1" in
// one of them is the place of the part the call site knows (a name, a number, a reason).
enum class ErrorDetail : int {
  OutOfMemory,
  NestingTooDeep,
  NotBuiltYet,
  MediaCommandsNotBuilt,
  ClipboardCopyNotBuilt,
  GcaArchivesUnsupported,
  NoLinuxProgram,
  NoDesktopOpener,
  PowerActionRefused,
  ChannelNotStarted,
  HttpStatus,
  UnknownFileKind,
  SettingNotSaved,
  StructureField,
  Variable,
  AttributeToRead,
  PlaceInTheTable,
  BrowserNotBuilt,
  BrowserCannotStart,
  BrowserAsRoot,
  BrowserNoSandbox,
  BrowserNoSearchPage,
  CannotShowWindow,
  PropertyOfObject,
  MetafileUnsupported,
  PictureTooLarge,
  PictureUnreadable,
  NoPicture,
  NoPictureOnClipboard,
  ScreenCaptureUnavailable,
  NoActiveWindow,
  Speed,
  NotOnLinux,
  KeysToOtherPrograms,
  UnknownKeyName,
  NotAContainer,
  NodeKeyTaken,
  GridSize,
  SpecialFileEntry,
  SurfaceTooLarge,
  // Why a packaged program's container cannot be read.
  StartScriptUnreadable,
  AttachmentRecordMissing,
  AttachmentHeaderUnended,
  AttachmentSizeUnreadable,
  AttachmentNameOutside,
  AttachmentNameUnusable,
  AttachmentCut,
  AttachmentEndMissing,
  // The details of archive errors.
  SystemErrorNumber,
  EntryLeadsOutside,
  UnpackLimitExceeded,
  MoreNotShown,
  MciUnknownCommand,
  MciDeviceNotOpen,
  MciNoCdAudio,
  MciCannotOpen,
  MciAlreadyOpen,
  MciNoVideoWindow,
  MciNoPlayerForFile,
  MidiSoundFontUnreadable,
  Mp3BalanceNotOnLinux,
  Mp3OutputRateNotOnLinux,
  Mp3PitchNotOnLinux,
  Mp3SpeedNotPositive,
};

// One message of the catalogue and the number it is reported under. In a message, the two
// characters "\n" stand for a line break and "%1" for the replacement text.
struct ErrorEntry {
  ErrorCode code;
  const char16_t* message;
};

constexpr int ErrorNumber(ErrorCode code) {
  return static_cast<int>(code);
}

// The messages of the message table, one per number, in the table's order.
std::span<const ErrorEntry> NumberedErrorMessages();

// The messages of ErrorText, in its order (entry i is ErrorText i).
std::span<const ErrorEntry> SharedNumberMessages();

// The table message of `code`; empty for a number without one.
TextView ErrorMessage(ErrorCode code);

// The catalogue entry of `text`.
const ErrorEntry& ErrorTextEntry(ErrorText text);

// The texts of ErrorDetail, in its order.
std::span<const char16_t* const> ErrorDetails();

// The text of `detail`, with `part` in the place of its "%1".
Text ErrorDetailText(ErrorDetail detail, TextView part = {});
// The same for a text with two parts, "%1" and "%2".
Text ErrorDetailText(ErrorDetail detail, TextView part, TextView second);

}  // namespace orv
