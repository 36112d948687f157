// Files, folders and drives: binds the family's rows. The handlers live in file_io.cpp
// (reading and writing), file_listings.cpp (what is asked of the file system),
// file_commands.cpp (copying, moving, deleting, opening, shortcuts) and file_settings.cpp
// (attributes and associations kept in the settings store).
#include "library/files.h"

#include "library/families.h"
#include "library/file_family.h"

namespace orv {

// Each row pairs a script word with the handler it runs, commands first and then functions.
// Handlers defined in other modules of the family are bound here too, such as CommandAssociate and
// CommandSetFileAttributes, which keep their data in the settings store and registry. "開け" appears
// in both lists: as a command it is bound to CommandOpenDocument, and as a function to
// FunctionOpenFile.
void RegisterFiles(Orv& engine) {
  BindCommands(engine, {
                           {u"追加保存", CommandAppendSave},
                           {u"保存", CommandSave},
                           {u"開け", CommandOpenDocument},
                           {u"関連づけ", CommandAssociate},
                           {u"移動", CommandMove},
                           {u"コピー", CommandCopy},
                           {u"削除", CommandDelete},
                           {u"ファイル属性変更", CommandSetFileAttributes},
                           {u"変更", CommandRename},
                       });
  // Several folder words share one handler. ウィンドウズフォルダ, システムフォルダ, お気に入りフォルダ and 送るフォルダ all go to
  // FunctionNoSuchFolder, and スタートメニューフォルダ and プログラムフォルダ both go to FunctionStartMenuFolder.
  // プログラムファイルフォルダ reads a registry value and falls back to /opt/ when that value is empty.
  BindFunctions(engine, {
                            {u"開け", FunctionOpenFile},
                            {u"ＥＵＣで開け", FunctionOpenEuc},
                            {u"ＪＩＳで開け", FunctionOpenJis},
                            {u"ファイル検索", FunctionFileSearch},
                            {u"フォルダ検索", FunctionFolderSearch},
                            {u"ドライブ検索", FunctionDriveSearch},
                            {u"ファイルサイズ", FunctionFileSize},
                            {u"ファイル更新日", FunctionFileDate},
                            {u"ファイル属性", FunctionFileAttribute},
                            {u"フォルダだけ", FunctionFolderOnly},
                            {u"名前だけ", FunctionNameOnly},
                            {u"拡張子だけ", FunctionExtensionOnly},
                            {u"ファイル一覧", FunctionFileList},
                            {u"フォルダ一覧", FunctionFolderList},
                            {u"ドライブ一覧", FunctionDriveList},
                            {u"全ファイル一覧", FunctionAllFilesList},
                            {u"全フォルダ一覧", FunctionAllFoldersList},
                            {u"作業フォルダ", FunctionWorkingFolder},
                            {u"相対パス", FunctionRelativePath},
                            {u"ドロップされたファイル", FunctionDroppedFiles},
                            {u"選択されたファイル", FunctionSelectedFiles},
                            {u"ウィンドウズフォルダ", FunctionNoSuchFolder},
                            {u"システムフォルダ", FunctionNoSuchFolder},
                            {u"テンポラリフォルダ", FunctionTempFolder},
                            {u"デスクトップフォルダ", FunctionDesktopFolder},
                            {u"マイドキュメントフォルダ", FunctionDocumentsFolder},
                            {u"お気に入りフォルダ", FunctionNoSuchFolder},
                            {u"スタートメニューフォルダ", FunctionStartMenuFolder},
                            {u"プログラムフォルダ", FunctionStartMenuFolder},
                            {u"スタートアップフォルダ", FunctionStartupFolder},
                            {u"送るフォルダ", FunctionNoSuchFolder},
                            {u"今の位置", FunctionScriptFolder},
                            {u"アプリのファイル名", FunctionScriptFileName},
                            {u"プログラムファイルフォルダ", FunctionProgramFilesFolder},
                        });
}

}  // namespace orv
