/*
 * Holds the wording of the program in Japanese and English and builds message texts from it. The
 * rows of kTexts are copied into one table of strings, indexed by text id, when a text is first
 * asked for; Text() then gives out references into that table. The link and file messages take
 * their wording from Text() and add a code, a place or a further line. The messages made of a
 * label and a number bypass the table and exist in English alone. FillText() works on a copy of a
 * text and puts values in place of marks such as %1.
 */
#include "common/texts.h"

#include <array>

#include "common/file_errors.h"

namespace tovrex {
namespace {

// One row of kTexts: an id with its wording in both languages. The rows are filled by position, so
// the Japanese text has to come before the English one: both are const char*, and swapped texts
// would still compile. The pointers lead to string literals, which live as long as the program, so
// the rows own nothing.
struct Pair {
  // Also the index of the text in the arrays of Table, so the rows may stand in any order. An id
  // should have one row: with two, the later would overwrite the earlier while the table is
  // filled.
  TextId id;
  // Must not be null, since Table makes a std::string of it. A text that is the same in both
  // languages is still given twice, as for optJPEG or CliMilliseconds.
  const char* japanese;
  // Has to carry the same marks as the Japanese text, though it may order them differently:
  // GalleryDay is "%4年%3月%2日(%1)" in one language and "%1, %2 %3 %4" in the other.
  const char* english;
};

// clang-format off
constexpr Pair kTexts[] = {
  {TextId::DefaultTitle, "TOVREX", "TOVREX"},
  {TextId::InstanceTitle, "KORVEL", "KORVEL"},
  {TextId::MainWindowTitle, "KORVEL V0.80", "KORVEL V0.80"},
  {TextId::FileErrorTitle, "File Error", "File Error"},
  {TextId::LinkTimeout, "タイムアウトエラーです", "Time out."},
  {TextId::LinkChecksum, "チェックサムエラーです", "Check-sum error."},
  {TextId::LinkPortError, "ポートエラーです", "Port error."},
  {TextId::LinkLength, "データ長エラーです", "Invalid data length."},
  {TextId::LinkHeader, "ヘッダ読込みエラー", "Unknown header."},
  {TextId::LinkCancelled, "中止ボタンが押されました", "Terminated."},
  {TextId::AlreadyStarted,
   "**E00** \r\nTOVREX.EXE already started.\r\nすでに起動しています。複数の起動はできません。",
   "**E00** \r\nTOVREX.EXE already started.\r\nすでに起動しています。複数の起動はできません。"},
  {TextId::CantOpenPort,
   "**E01** \r\n他にポートを使用しているソフトが\r\n動いていると思われます。",
   "**E01** \r\nCan't open communication port."},
  {TextId::fraPort, "通信設定", "Communication"},
  {TextId::lblPort, "ポート", "PORT"},
  {TextId::lblBaudRate, "通信速度", "BaudRate"},
  {TextId::fraOutKeisiki, "データ形式", "Format"},
  {TextId::optSONY, "SMP(SONY)", "SMP(SONY)"},
  {TextId::optJPEG, "JPEG", "JPEG"},
  {TextId::chkHTML, " HTML ", " HTML "},
  {TextId::MainLblDirc, "出力先> ", "   Dir.> "},
  {TextId::cmdSelCopy, "選んでから読み取る", "Select and Copy"},
  {TextId::cmdReadDSC, "読み取る", "Copy"},
  {TextId::cmdEnd, "終了", "Exit"},
  {TextId::TransferTitle, "DSC-F1 データ読込み", "DSC-F1 Data Read"},
  {TextId::TransferLblDirc, "出力先> ", "  Dir.> "},
  {TextId::fraCyber, "読込み状況", "Status"},
  {TextId::TransferFraSpace, "ディスク容量(byte)", "Disk Space(byte)"},
  {TextId::cmdCancel, "中止", "Cancel"},
  {TextId::cmdCancelStop, "中止", "Stop"},
  {TextId::cmdCancelExit, "終了", "Exit"},
  {TextId::cmdStartCopy, "コピー開始", "GO!"},
  {TextId::lblC0, "撮影日", "ShotDate"},
  {TextId::lblC1, "時間", "Time"},
  {TextId::lblC2Heading, "品質", "Quality"},
  {TextId::lblC3Heading, "ｼｬｯﾀｰ", "Speed"},
  {TextId::lblC4, "ﾌﾗｯｼｭ", "Flash"},
  {TextId::lblC5, "ｻｲｽﾞ", "Size"},
  {TextId::lblFree, "空き", "Free"},
  {TextId::lblTotSize, "ｺﾋﾟｰｻｲｽﾞ", "Tot.Size"},
  {TextId::FreeSpaceUnknown, "不明", "unknown"},
  {TextId::cmdSelectAll, "全て選択", "Select All"},
  {TextId::cmdCancelAll, "全て解除", "Release All"},
  {TextId::FinishedAll, "すべて読み込み終了", "Finished!"},
  {TextId::FinishedSelection, "選択されたページの読込みは終わりました", "Finished!"},
  {TextId::NothingCopiedNoRoom, "空き容量が足りないため、写真は 1 枚もコピーされませんでした",
   "No picture was copied: not enough free space"},
  {TextId::EveryPictureInFolder, "すべての写真はすでに出力先にあります",
   "Every picture is already in the folder"},
  {TextId::PicturesWithoutFile,
   "カメラの一覧にあってもファイルのない写真は飛ばしました。写真の番号: ",
   "Pictures the camera lists without a file were passed over. Picture numbers: "},
  {TextId::FolderNotWritable, "出力先のフォルダに書き込めません: ",
   "The output folder cannot be written: "},
  {TextId::FolderMissing, "出力先のフォルダがもうありません: ",
   "The output folder no longer exists: "},
  {TextId::FolderNotWritableShort, "書込み不可", "not writable"},
  {TextId::TransferFraSpaceNoUnit, "ディスク容量", "Disk Space"},
  {TextId::ByteUnit, "byte", "byte"},
  {TextId::FolderTitle, "出力先のディレクトリを指定してください", "Specify OutPut File Directory"},
  {TextId::FolderLbl1, "出力先> ", "  Dir.> "},
  {TextId::FolderFraSpace, "空き容量", "Free Space"},
  {TextId::FolderCmdOK, "確認", "OK"},
  {TextId::FolderCmdExit, "中止", "Cancel"},
  {TextId::FileDeviceUnavailable, "デバイスが準備されていません。", "Device Unavailable"},
  {TextId::FileDiskNotReady, "ディスクが準備されていません。", "Disk Not Ready"},
  {TextId::FileDeviceIo, "装置にエラーがあります。", "Device IO Error"},
  {TextId::FileDiskFull, "ディスクがいっぱいです。", "Disk Full"},
  {TextId::FileBadName, "ファイル名が正しくありません。", "Bad File Name"},
  {TextId::FilePathNotFound, "指定されたパスが存在しません。", "Path Does Not Exist"},
  {TextId::FileBadMode, "このモードではファイルをオープンできません。", "Bad File Mode"},
  {TextId::FileAlreadyOpen, "ファイルはすでにオープンされています。", "File Already Open"},
  {TextId::FileInputPastEnd,
   "ファイルの EOF記号が標準と異なります。または、EOF記号を越えてデータを読み込もうとしました。",
   "Input Past End of File"},
  {TextId::SleepReason, "TOVREX がカメラから写真をコピーしています",
   "TOVREX is copying pictures from the camera"},
  {TextId::RunProgressPictures, "%1/%2 枚", "%1/%2 pictures"},
  {TextId::RunProgressBytes, "%1/%2", "%1/%2"},
  {TextId::RunProgressLeft, "残り %1", "%1 left"},
  {TextId::NotifyFinished, "TOVREX: コピーが終わりました", "TOVREX: copy finished"},
  {TextId::NotifyStopped, "TOVREX: コピーが途中で止まりました", "TOVREX: copy stopped"},
  {TextId::NotifyCopied, "%1 枚の写真を %2 にコピーしました", "%1 pictures copied to %2"},
  {TextId::NotifyCopiedOne, "%1 枚の写真を %2 にコピーしました", "%1 picture copied to %2"},
  {TextId::A11yPicture, "画像 %1", "Picture %1"},
  {TextId::A11yShotTime, "%1年%2%3日 %4", "%3 %2 %1 %4"},
  {TextId::A11yMonths, "1月,2月,3月,4月,5月,6月,7月,8月,9月,10月,11月,12月",
   "January,February,March,April,May,June,July,August,September,October,November,December"},
  {TextId::A11yChosen, "選択", "chosen"},
  {TextId::A11yNotChosen, "未選択", "not chosen"},
  {TextId::A11yTooBig, "空き容量に入りきらない", "too big for the free space"},
  {TextId::A11yInFolder, "出力先にあり", "already in the folder"},
  {TextId::A11yCopied, "コピー済み", "copied"},
  {TextId::A11ySeparator, "、", ", "},
  {TextId::A11yCellKeys, "矢印キーで移動、スペースか Enter で選択と解除、Home と End で最初と最後の画像",
   "Arrow keys move, Space or Return chooses or releases, Home and End go to the first and last "
   "picture"},
  {TextId::A11yOutputFolder, "出力先: %1", "Output folder: %1"},
  {TextId::A11yOpensFolder, "出力先のフォルダを選ぶ画面を開きます",
   "Opens the window to choose the output folder"},
  {TextId::A11yFlagJapanese, "言語: 日本語。押すと英語 (English) になります",
   "Language: Japanese. Press for English"},
  {TextId::A11yFlagEnglish, "言語: 英語。押すと日本語になります",
   "Language: English. Press for Japanese (日本語)"},
  {TextId::A11yPictureProgress, "画像の読み込み: %1", "Progress of the picture: %1"},
  {TextId::A11yFileWritten, "書き込み中のファイル: %1", "File being written: %1"},
  {TextId::A11yDriveList, "ドライブ", "Drive"},
  {TextId::A11yFolderList, "フォルダ", "Folder"},
  {TextId::PortPermissionDenied,
   "ポートを開く権限がありません。%1 グループに入ってから、ログインし直してください: ",
   "No permission to open the port. Join the %1 group, then log in again: "},
  {TextId::CliCameraReady, "カメラの準備ができました", "camera ready"},
  {TextId::CliCopying, "コピー中", "Copying"},
  {TextId::CliSkippedNoSpace, "空き容量が足りないため飛ばしました", "skipped: not enough free space"},
  {TextId::CliSummary, "結果", "Summary"},
  {TextId::CliCancelRequested, "中止します。今のやり取りが終わるまでお待ちください。",
   "Cancelling after the current exchange..."},
  {TextId::CliOutputFolderError, "出力先のフォルダが使えません: ", "The output folder cannot be used: "},
  {TextId::CliCell, "セル", "Cell"},
  {TextId::CliPictureNumber, "番号", "Pic"},
  {TextId::CliTotal, "合計", "Total"},
  {TextId::CliPictures, "枚", "pictures"},
  {TextId::CliBytes, "バイト", "bytes"},
  {TextId::CliTimeLeft, "残り", "ETA"},
  {TextId::CliSeconds, "秒", "s"},
  {TextId::CliCopied, "コピー", "copied"},
  {TextId::CliSkipped, "スキップ", "skipped"},
  {TextId::CliFailed, "失敗", "failed"},
  {TextId::CliNotOnCamera, "カメラにないセルです: ", "not on the camera: cell "},
  {TextId::CliMissingOnCamera, "カメラにこの画像がなくなっていたため飛ばしました",
   "skipped: the camera no longer has this picture"},
  {TextId::CliPicture, "画像", "picture"},
  {TextId::CliOnePicture, "枚", "picture"},
  {TextId::CliNotTried, "未実行", "not tried"},
  {TextId::CliFreeSpaceUnknown,
   "出力先の空き容量が分かりません。空き容量を確かめずにコピーします。",
   "The free space of the output folder cannot be read: copying without the free-space check."},
  {TextId::CliFolderCreated, "出力先のフォルダを作りました: ", "Created the output folder: "},
  {TextId::CliInFolder, "出力先のファイル", "In the folder"},
  {TextId::CliAlreadyThereCount, "出力先にあり", "already there"},
  {TextId::CliAlreadyThere, "出力先にすでにあります: ", "already in the folder as "},
  {TextId::AlreadyInFolderTip, "出力先にすでにあります: ", "Already in the output folder as "},
  {TextId::ExifOption, "JPEG に Exif を付ける(写真ソフト用の撮影日時)",
   "Exif in JPEG files (shot time for photo programs)"},
  {TextId::NoDisplay,
   "tovrex: ウィンドウを開くディスプレイがありません (DISPLAY も WAYLAND_DISPLAY も設定されていません)。\n"
   "ディスプレイのない所では tovrex-cli が同じ仕事をします (tovrex-cli --help)。\n",
   "tovrex: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
   "Without a display, tovrex-cli does the same work (see tovrex-cli --help).\n"},
  {TextId::JapaneseFontMissing,
   "日本語の文字を持つフォントがインストールされていないため、表示は英語のままです。\r\n"
   "フォント (例えばパッケージ fonts-noto-cjk か fonts-ipafont-gothic) をインストールしてから、"
   "TOVREX を起動し直してください。",
   "No installed font has the Japanese characters, so the texts stay in English.\r\n"
   "Install one (for example the package fonts-noto-cjk or fonts-ipafont-gothic), then start "
   "TOVREX again."},
  {TextId::HtmlNeedsJpeg,
   "HTML ページは JPEG 形式の画像にだけ作られます。JPEG 形式を選ぶか、HTML を外してください。",
   "HTML pages are made for JPEG pictures only: choose the JPEG format or leave out --html."},
  {TextId::CliNoFileForPicture, "カメラにこの画像のファイルがありません",
   "the camera has no file for it"},
  {TextId::IndexNotPlaced,
   "索引ページ DSCINDEX.htm に <BODY で始まる行がないため、今回の写真の項目を入れられませんでした。"
   "ページはそのままです。",
   "The index page DSCINDEX.htm has no line that begins with <BODY, so the pictures of this "
   "run could not be entered in it. The page is unchanged."},
  {TextId::IndexIncomplete, "索引ページの項目か写真のページを書けなかった写真の数: ",
   "Pictures whose index entry or page could not be written: "},
  {TextId::OutputFolderNotAFolder, "フォルダではなく、%1です", "not a folder but %1"},
  {TextId::OutputFolderNotWritable, "新しいファイルを作れません: %1",
   "new files cannot be made in it: %1"},
  {TextId::OutputFolderCannotCreate, "フォルダを作れません: %1", "it cannot be made: %1"},
  {TextId::ShotTimeNotGiven, "撮影日時をファイルに付けられませんでした: ",
   "The shot time could not be given to the file: "},
  {TextId::EmptyRepliesEnded,
   "カメラがデータのない応答を %1 回続けて返したので、読み込みを打ち切りました (--empty-replies)。",
   "The camera sent %1 replies in a row without data, so the read was ended (--empty-replies)."},
  {TextId::IndexRefused,
   "索引ページは、出力先のフォルダの外のファイルか別のユーザーのファイルへのリンクなので使いませんでした。"
   "その内容は読んでいません。今回の写真の項目は入っていません: ",
   "The index page is a link to a file outside the output folder or to a file of another user, "
   "so it was not used: nothing of it was read, and the pictures of this run are not entered in "
   "it: "},
  {TextId::PageNotWritten,
   "%1: 写真のページ %2 を書けませんでした (%3)。次にこのフォルダへコピーするときに書きます",
   "%1: its page %2 could not be written (%3); the next copy into this folder writes it"},
  {TextId::EntryNotWritten, "%1: 索引ページの項目を書けませんでした", "%1: its index entry could not be written"},
  {TextId::OutputFolderMissing, "フォルダがありません", "there is no such folder"},
  {TextId::LockFileNotUsable,
   "通常のファイルではありません。このフォルダへのコピーが使うロックファイルの名前なので、"
   "これを削除してください",
   "not a regular file. This name is the lock file of the copies into this folder: remove "
   "what is there"},
  {TextId::FolderInUse,
   "出力先のフォルダは別のコピーが使っています。そのコピーが終わってから、やり直してください: ",
   "The output folder is in use by another copy. Try again when that copy has finished: "},
  {TextId::PortPermissionNoGroup,
   "ポートを開く権限がありません。グループ %1 にも読み書きの権限がないので、管理者に頼んでください: ",
   "No permission to open the port, and its group %1 may not use it either; ask the administrator: "},
  {TextId::DeviceProgramTerminal, "このプログラムの端末で、シリアルポートではありません",
   "the terminal of this program, not a serial port"},
  {TextId::DeviceNotSerial, "シリアルポートではありません (%1)", "not a serial port (%1)"},
  {TextId::DeviceKindRegularFile, "通常のファイル", "a regular file"},
  {TextId::DeviceKindFolder, "フォルダ", "a folder"},
  {TextId::DeviceKindPipe, "パイプ", "a pipe"},
  {TextId::DeviceKindSocket, "ソケット", "a socket"},
  {TextId::DeviceKindBlockDevice, "ブロックデバイス", "a block device"},
  {TextId::DeviceKindOther, "特殊なファイル", "a special file"},
  {TextId::SessionTimeoutDevice, "デバイス: ", "Device: "},
  {TextId::SessionTimeoutSpeeds, "%1 bit/s では応答がありません。カメラの速度は %2 bit/s ではありませんか。",
   "No answer at %1 bit/s: is the camera set to %2 bit/s?"},
  {TextId::SessionTimeoutNoSpeed,
   "%1 bit/s のどれでも応答がありません。ケーブルとカメラの電源を確かめてください。",
   "No answer at %1 bit/s: check the cable and that the camera is on."},
  {TextId::SpeedsOr, " または ", " or "},
  {TextId::CliSpeedTrying, "%1 bit/s を試しています...", "trying %1 bit/s..."},
  {TextId::CliSpeedFound, "カメラは %1 bit/s で応答しました", "camera found at %1 bit/s"},
  {TextId::CliVerboseDevice, "デバイス", "device"},
  {TextId::CliVerboseDriver, "ドライバ", "driver"},
  {TextId::CliVerboseUsbId, "USB ID", "USB id"},
  {TextId::CliVerboseLatencyTimer, "遅延タイマー", "latency timer"},
  {TextId::CliMilliseconds, "%1 ms", "%1 ms"},
  {TextId::CliVerboseSpeed, "速度", "speed"},
  {TextId::CliVerboseLowLatency, "低遅延", "low latency"},
  {TextId::CliLowLatencyNotSupported, "ドライバが対応していません", "not supported by the driver"},
  {TextId::CliLowLatencyAlreadyOn, "すでに有効です", "already on"},
  {TextId::CliLowLatencyTurnedOn, "有効にしました (閉じるときに元に戻します)",
   "turned on (put back when the port closes)"},
  {TextId::CliLowLatencyRefused, "ドライバが受け付けませんでした", "refused by the driver"},
  {TextId::CliVerboseSessionStart, "セッション開始", "session start"},
  {TextId::CliVerboseRoundTrip, "%1 回のやり取りで %2 ms (1 回 %3 ms)",
   "%1 exchanges in %2 ms (%3 ms each)"},
  {TextId::CliVerboseUnknown, "不明", "unknown"},
  {TextId::CliPortsProduct, "製品", "product"},
  {TextId::CliPortsNone, "シリアルポートが見つかりません", "no serial port found"},
  {TextId::CliPortsNotListed, "(システムの一覧にありません)", "(not in the system's list)"},
  {TextId::LinkLineLost,
   "カメラとの接続が切れました。ケーブルとアダプタを確かめてください。",
   "The connection to the camera was lost: check the cable and the adapter."},
  {TextId::PortInUse, "ほかのプログラムが使用中です", "in use by another program"},
  {TextId::PortInUseBy, "%1 が使用中です", "in use by %1"},
  {TextId::PortProcess, "プロセス %1 (%2)", "process %1 (%2)"},
  {TextId::PortProcessNumber, "プロセス %1", "process %1"},
  {TextId::ReconnectWaiting, "カメラが %1 に戻るのを待っています (あと %2 秒)",
   "Waiting for the camera to come back on %1 (%2 s left)"},
  {TextId::ReconnectBack, "カメラが %1 に戻りました。画像の一覧を読み直します。",
   "The camera is back on %1: reading the list of pictures again."},
  {TextId::ReconnectResumed, "カメラの画像は同じです。セル %1 からコピーを続けます。",
   "The camera holds the same pictures: the copy goes on with cell %1."},
  {TextId::ReconnectListed, "画像の一覧を読み直しました。コピーを続けます。",
   "The pictures have been listed again: the copy goes on."},
  {TextId::ReconnectOtherPictures,
   "戻ったカメラの画像が前と違うため、コピーを続けません。",
   "The camera came back with other pictures: the copy is not resumed."},
  {TextId::ReconnectTimedOut, "%1 秒待ちましたが、カメラは戻りませんでした。",
   "The camera did not come back within %1 s."},
  {TextId::ConnectionLostRetry, "接続が切れました: カメラをもう一度つないでください",
   "Connection lost: connect the camera again"},
  {TextId::ReconnectWaitingLabel, "再接続を待機中", "Reconnecting"},
  {TextId::ReconnectListingLabel, "一覧を再読込中", "Listing again"},
  {TextId::ReconnectSecondsLabel, "%1秒", "%1 s"},
  {TextId::ReconnectWaitingTitle, "再接続を待機中 (あと %1 秒)", "Reconnecting (%1 s left)"},
  {TextId::ReconnectListingTitle, "再接続: 一覧を再読込中", "Reconnected: listing again"},
  {TextId::CheckNoProblem, "問題は見つかりませんでした", "no problem found"},
  {TextId::CheckMissing, "存在しません", "does not exist"},
  {TextId::CheckFix, "  対処: ", "  fix: "},
  {TextId::CheckUsbAdapter, "USB アダプタ %1", "USB adapter %1"},
  {TextId::CheckBrltty,
   "シリアルデバイスがありません: 点字ディスプレイのサービス brltty (pid %1) がこのアダプタを取っています",
   "no serial device: brltty, the braille display service (pid %1), has taken this adapter"},
  {TextId::CheckBrlttyRule,
   "シリアルデバイスがありません: 点字ディスプレイのサービス brltty の udev ルールがこのアダプタを取っています",
   "no serial device: the udev rule of brltty, the braille display service, has taken this adapter"},
  {TextId::CheckBrlttyFix,
   "sudo apt remove brltty を実行してから (点字ディスプレイを使っていなければ)、アダプタを挿し直してください",
   "sudo apt remove brltty (unless you use a braille display), then plug the adapter in again"},
  {TextId::CheckNotInGroup, "このデバイスを使えるグループ %1 に入っていません",
   "you are not in the group %1, which may use this device"},
  {TextId::CheckNotInGroupFix, "sudo usermod -aG %1 $USER を実行してから、ログインし直してください",
   "sudo usermod -aG %1 $USER, then log out and in again"},
  {TextId::CheckGroupSinceLogin, "このデバイスを使えるグループ %1 には、ログインした後で加えられました",
   "you were added to the group %1, which may use this device, after you logged in"},
  {TextId::CheckGroupSinceLoginFix, "ログインし直してください (この端末だけなら: newgrp %1)",
   "log out and in again (or, in this terminal only: newgrp %1)"},
  {TextId::CheckNoAccess, "あなたにもグループ %1 にも、このデバイスを読み書きする権限がありません",
   "neither you nor its group %1 may read and write this device"},
  {TextId::CheckNoAccessFix,
   "管理者に読み書きの権限を頼んでください (デバイスに MODE=\"0660\" とあなたのいるグループを与える udev ルール)",
   "ask the administrator for read and write access (a udev rule that gives the device MODE=\"0660\" and a group you are in)"},
  {TextId::CheckInUse, "%1 (pid %2) が使っています", "in use by %1 (pid %2)"},
  {TextId::CheckUnnamedProgram, "名前の分からないプログラム", "a program without a name"},
  {TextId::CheckInUseFix, "%1 を閉じるか、終了させてください: kill %2", "close %1, or end it: kill %2"},
  {TextId::CheckModemManager,
   "ModemManager がこのポートを調べることがあります (現れたシリアルデバイスにモデムのコマンドを送ります)",
   "ModemManager may probe this port: it sends modem commands to serial devices that appear"},
  {TextId::CheckModemManagerFix,
   "echo 'ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee /etc/udev/rules.d/77-mm-ignore-%3-%4.rules を実行してから、アダプタを挿し直してください",
   "echo 'ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee /etc/udev/rules.d/77-mm-ignore-%3-%4.rules, then plug the adapter in again"},
  {TextId::CheckLatencyTimer, "遅延タイマーが %1 ms です: 応答の終わりが最大 %2 ms 遅れます",
   "the latency timer is %1 ms: the end of every reply can come up to %2 ms late"},
  {TextId::CheckLatencyTimerFix, "echo 1 | sudo tee %1 (アダプタを挿し直すまで有効)",
   "echo 1 | sudo tee %1 (until the adapter is plugged in again)"},
  {TextId::GalleryTitle, "ギャラリー", "Gallery"},
  {TextId::GalleryCount, "写真 %1 枚", "%1 pictures"},
  {TextId::GalleryCountOne, "写真 1 枚", "1 picture"},
  {TextId::GalleryNoTimeHeading, "撮影日時なし", "Without a shot time"},
  {TextId::GalleryDay, "%4年%3月%2日(%1)", "%1, %2 %3 %4"},
  {TextId::GalleryWeekdays, "日,月,火,水,木,金,土",
   "Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,Saturday"},
  {TextId::GalleryMonths, "1,2,3,4,5,6,7,8,9,10,11,12",
   "January,February,March,April,May,June,July,August,September,October,November,December"},
  {TextId::GalleryNoPreview, "プレビューなし", "No preview"},
  {TextId::GalleryNoShotTime, "撮影日時不明", "No valid shot time"},
  {TextId::GalleryCaptionQuality, "画質 %1", "Quality %1"},
  {TextId::GalleryCaptionShutter, "シャッター %1", "Shutter %1"},
  {TextId::GalleryCaptionShutterAuto, "シャッター自動", "Shutter auto"},
  {TextId::GalleryCaptionNumber, "番号 %1", "No. %1"},
  {TextId::GalleryCaptionFlashOn, "フラッシュあり", "Flash on"},
  {TextId::GalleryCaptionFlashOff, "フラッシュなし", "Flash off"},
  {TextId::GalleryFlashOn, "フラッシュあり", "flash on"},
  {TextId::GalleryFlashOff, "フラッシュなし", "flash off"},
  {TextId::GalleryAltPicture, "写真 %1", "Picture %1"},
  {TextId::GalleryAltTaken, "%1 %2に撮影", "taken on %1 at %2"},
  {TextId::GalleryAltTime, "%1時%2分%3秒", "%1:%2:%3"},
  {TextId::GalleryAltNoTime, "撮影日時は不明", "no valid shot time"},
  {TextId::GalleryAltQuality, "画質%1", "%1 quality"},
  {TextId::GalleryQualityFine, "ファイン", "fine"},
  {TextId::GalleryQualityStandard, "スタンダード", "standard"},
  {TextId::GalleryQualityEconomy, "エコノミー", "economy"},
  {TextId::GalleryAltShutter, "シャッター %1 秒", "shutter %1 second"},
  {TextId::GalleryAltShutterAuto, "シャッター自動", "automatic shutter"},
  {TextId::GalleryAltText, "テキスト「%1」", "text “%1”"},
  {TextId::GalleryAltNumber, "番号 %1", "picture number %1"},
  {TextId::GalleryAltSeparator, "、", ", "},
  {TextId::GalleryAltEnd, "。", "."},
  {TextId::GalleryNotJpeg, "JPEG の画像ではありません。サムネイルなしで載せます",
   "not a JPEG picture: shown without a thumbnail"},
  {TextId::GalleryDamaged, "画像を読み取れません(壊れているか途中で切れています)。サムネイルなしで載せます",
   "the picture cannot be decoded (damaged or cut short): shown without a thumbnail"},
  {TextId::GalleryTooLarge, "大きすぎてサムネイルを作れません。サムネイルなしで載せます",
   "too large for a thumbnail: shown without one"},
  {TextId::GalleryUnreadable, "読めないため、ギャラリーに入れませんでした",
   "cannot be read: left out of the gallery"},
  {TextId::GalleryTooMany, "写真が %1 枚を超えています。残りはギャラリーに入れませんでした",
   "more than %1 pictures: the rest are left out of the gallery"},
  {TextId::GalleryFailed, "ギャラリーを書けませんでした: ", "The gallery could not be written: "},
  {TextId::GalleryWritten, "ギャラリー: ", "Gallery: "},
  {TextId::GallerySummary, "写真 %1 枚、作ったサムネイル %2、消したサムネイル %3",
   "%1 pictures, %2 thumbnails made, %3 thumbnails removed"},
  {TextId::GalleryOption, "ギャラリーを作る", "Make a gallery"},
  {TextId::KeepCameraFileOption, "カメラのファイルも残す", "Keep the camera file too"},
  {TextId::FileNamesMenu, "ファイル名", "File names"},
  {TextId::FileNameCopyTime, "コピーした時刻 (75NE07K)", "The copy time (75NE07K)"},
  {TextId::FileNameShotTime, "撮影日時 (1997-05-23 14.07.41)", "1997-05-23 14.07.41"},
  {TextId::FileNameShotFolders, "撮影年月のフォルダ (1997/05/1997-05-23 14.07.41)",
   "1997/05/1997-05-23 14.07.41"},
  {TextId::ManifestNotWritten,
   "%1: チェックサムの行を SHA256SUMS に書けませんでした (%2: %3)。次にこのフォルダへコピーするときに書きます",
   "%1: its checksum lines could not be added to SHA256SUMS (%2: %3); the next copy into this "
   "folder adds them"},
  {TextId::CliVerifyReading, "読み込み中", "Reading"},
  {TextId::CliVerifySame, "同じ", "same"},
  {TextId::CliVerifyDiffers, "違う", "differs"},
  {TextId::CliVerifyNotInFolder, "フォルダにない", "not in the folder"},
  {TextId::CliVerifyNotOnCamera, "カメラにもうない", "no longer on the camera"},
  {TextId::CliVerifyOnlyInFolder, "フォルダにだけある: ", "only in the folder: "},
  {TextId::CliVerifySummary, "同じ %1、違う %2、フォルダにない %3、フォルダにだけある %4",
   "same %1, differ %2, not in the folder %3, only in the folder %4"},
  {TextId::CliManifestChanged, "変わっている: ", "changed: "},
  {TextId::CliManifestMissing, "ない: ", "missing: "},
  {TextId::CliManifestUnlisted, "SHA256SUMS にない: ", "not in SHA256SUMS: "},
  {TextId::CliManifestSummary, "リストどおり %1、変わっている %2、ない %3、リストにない %4",
   "as listed %1, changed %2, missing %3, not listed %4"},
  {TextId::CliManifestMalformed, "SHA256SUMS の %1 行はチェックサムの行ではありません",
   "%1 lines of SHA256SUMS are no checksum lines"},
  {TextId::CliNoManifest, "フォルダに SHA256SUMS がありません (copy --manifest が作ります): ",
   "No SHA256SUMS in the folder (copy --manifest keeps it): "},
  {TextId::CliManifestUnreadable, "SHA256SUMS かフォルダを読めません: ",
   "SHA256SUMS or the folder cannot be read: "},
};
// clang-format on

constexpr std::size_t kCount = static_cast<std::size_t>(TextId::Count);

// The texts of kTexts as strings, one array per language, so that a lookup is an index and not a
// search through the rows. An id below TextId::Count that has no row in kTexts keeps the empty
// string its entry starts with, so a forgotten row shows as a blank text and not as an error.
struct Table {
  std::array<std::string, kCount> japanese;
  std::array<std::string, kCount> english;
  // Goes through kTexts once and puts each row at the index of its id. The literals are copied
  // into strings here, so Text() can return a std::string reference without building a string at
  // each call.
  Table() {
    for (const Pair& p : kTexts) {
      // operator[] does not check its index, so the id of a row has to be below TextId::Count. An
      // id added to the enumeration therefore belongs before Count.
      japanese[static_cast<std::size_t>(p.id)] = p.japanese;
      english[static_cast<std::size_t>(p.id)] = p.english;
    }
  }
};

// Gives access to the one table. It is built inside this function and not as a global, so the
// texts are ready even for code that asks for them while other globals are still being
// initialised.
const Table& TheTable() {
  // Built on the first call and kept until the program ends. C++ lets one thread build it while
  // others that arrive in the meantime wait, and as the table is const, later reads need no lock.
  static const Table table;
  return table;
}

}  // namespace

// Turns the stored language number into a Language. Only 0 selects Japanese, so an odd value such
// as -1 or 7 still gives a usable language and the function needs no error path.
Language LanguageOf(int uiLanguage) {
  return uiLanguage == 0 ? Language::Japanese : Language::English;
}

// Looks up one text. The reference points into the table and stays good until static objects are
// destroyed at the end of the program. To add to a text a caller needs a copy, as
// LinkErrorMessage() and FileErrorMessage() make. Marks such as %1 come back unfilled.
const std::string& Text(TextId id, Language language) {
  const Table& t = TheTable();
  const auto i = static_cast<std::size_t>(id);
  // at() checks the index: an id of TextId::Count or above throws std::out_of_range, where
  // operator[] would read past the array. Any language other than Japanese gets the English text.
  return language == Language::Japanese ? t.japanese.at(i) : t.english.at(i);
}

// Puts the first value in place of %1, the second in place of %2 and so on. The number of a mark
// decides, not its position, so one order of values serves both languages. With "Friday", "23",
// "May", "1997" the English GalleryDay becomes "Friday, 23 May 1997"; with "金", "23", "5", "1997"
// the Japanese one becomes "1997年5月23日(金)". The text is taken by value, so the string in the table
// stays as it is.
std::string FillText(std::string text, std::initializer_list<std::string> values) {
  int n = 1;
  for (const std::string& value : values) {
    // n goes up for every value, even one whose mark is not in the text, so the later values keep
    // their own marks. "%1" is also the start of "%10", so marks have to stay below ten; the
    // highest in kTexts is %4.
    const std::string mark = "%" + std::to_string(n++);
    // The search starts from the front each time, since a replacement may have moved what follows
    // it and the marks need not stand in rising order: the English A11yShotTime has %3 first and
    // %1 third.
    const std::size_t at = text.find(mark);
    // Only the first occurrence is replaced, so a value needed in two places takes two marks and
    // is passed twice. A value without a mark is dropped, and a mark without a value stays in the
    // text; neither counts as an error.
    if (at != std::string::npos) text.replace(at, mark.size(), value);
  }
  return text;
}

// Builds the text for a failed camera operation: a line "**E20**", then the wording of the code,
// so ResultTimeout gives "**E20**" and below it "Time out.". It expects a failure: ResultOk has no
// case and would be worded as an unknown error with code 0, so success has to be sorted out before
// the call.
std::string LinkErrorMessage(ResultCode code, Language language) {
  // Set in every branch of the switch, default included, so the last line of the function has a
  // wording to add. The assignments copy from the table and leave it unchanged.
  std::string text;
  switch (code) {
    case ResultTimeout:
      text = Text(TextId::LinkTimeout, language);
      break;
    case ResultChecksum:
      text = Text(TextId::LinkChecksum, language);
      break;
    case ResultPortError:
      text = Text(TextId::LinkPortError, language);
      break;
    // A lost line keeps the wording of the port error and adds a line on what to check, so the
    // whole message has three lines: "**E20**", "Port error." and the advice about cable and
    // adapter.
    case ResultLineLost:
      text = Text(TextId::LinkPortError, language) + kCrLf + Text(TextId::LinkLineLost, language);
      break;
    case ResultLength:
      text = Text(TextId::LinkLength, language);
      break;
    case ResultHeader:
      text = Text(TextId::LinkHeader, language);
      break;
    // A cancelled operation is worded like a failure, with the same "**E20**" line. A caller that
    // wants no message after a cancel has to test for the code itself.
    case ResultCancelled:
      text = Text(TextId::LinkCancelled, language);
      break;
    // Takes the codes without a wording of their own. Of those in result_codes.h these are
    // ResultOk, ResultFileQuery and ResultTooManyShortReplies, so code 4 gives "Unknown
    // error.code=4" in English.
    default:
      // This wording is not in kTexts, so a change to it is made here, in both branches. The
      // number stands inside the Japanese sentence and at the end of the English one.
      text = language == Language::Japanese
                 ? "不明なエラー。コード= " + std::to_string(code) + " です"
                 : "Unknown error.code=" + std::to_string(code);
  }
  // The first line is added once for all cases, so a new case has to set only its wording.
  // "**E20**" is the same in both languages.
  return std::string("**E20**") + kCrLf + text;
}

// There is no language parameter, so the text is English whatever the user chose; the same goes
// for the builders after it, up to DriveCheckErrorMessage(). The code is printed in decimal as it
// comes, without a check: 68 gives "PORT Open Error (68)".
std::string PortOpenErrorMessage(int code) {
  return "PORT Open Error (" + std::to_string(code) + ")";
}

// Gives two lines: "**E03** ", with a space at its end like E00 and E01 in kTexts, then the number
// after a leading space. Failure 61 ends in " COPY ERROR (61)"; FileErrorText() is not asked, so
// the words "Disk Full" do not appear.
std::string CopyErrorMessage(int failureNumber) {
  return std::string("**E03** ") + kCrLf + " COPY ERROR (" + std::to_string(failureNumber) + ")";
}

// A single line without a code such as "**E03**" and without a path, so a caller that wants the
// file named has to add it. Failure 70 gives "S-HTML ERR (70)".
std::string IndexEntryErrorMessage(int failureNumber) {
  return "S-HTML ERR (" + std::to_string(failureNumber) + ")";
}

// Differs from IndexEntryErrorMessage() in the label alone, which keeps the two apart when the
// number is the same: 61 gives "Separate ERR (61)" here and "S-HTML ERR (61)" there.
std::string IndexSeparatorErrorMessage(int failureNumber) {
  return "Separate ERR (" + std::to_string(failureNumber) + ")";
}

// FailWindowUnloaded, for example, gives "Form Load ERR (364)". FileErrorText() has no wording for
// that number either, so the number is what the user can go by.
std::string FormLoadErrorMessage(int failureNumber) {
  return "Form Load ERR (" + std::to_string(failureNumber) + ")";
}

// file_errors.h quotes this form in its description of the numbers, so the two should change
// together. EBUSY or EAGAIN from the system becomes 71 in FailureNumberFromErrno() and gives
// "Drive Check ERR (71)".
std::string DriveCheckErrorMessage(int failureNumber) {
  return "Drive Check ERR (" + std::to_string(failureNumber) + ")";
}

// Words a failure number without the place it concerns. Together with FailureNumberFromErrno() it
// leads from errno to a sentence: ENOSPC becomes 61 and then "Disk Full", ENXIO becomes 68 and
// then "Device Unavailable". The result is a copy, which the caller may change without touching
// the table.
std::string FileErrorText(int failureNumber, Language language) {
  switch (failureNumber) {
    case FailDeviceUnavailable:
      return Text(TextId::FileDeviceUnavailable, language);
    case FailDiskNotReady:
      return Text(TextId::FileDiskNotReady, language);
    // FailureNumberFromErrno() also gives this number for errno values it has no case for, so the
    // text can stand for more than a faulty device.
    case FailDeviceIo:
      return Text(TextId::FileDeviceIo, language);
    case FailDiskFull:
      return Text(TextId::FileDiskFull, language);
    // Two numbers share one text: 64, which a name that is too long maps to, and 52, which EBADF
    // maps to. The message does not tell them apart.
    case FailBadFileName:
    case FailBadFileNameOrNumber:
      return Text(TextId::FileBadName, language);
    // ENOTDIR leads here, but ENOENT does not: it maps to 53, which has no case below and is shown
    // as a number.
    case FailPathNotFound:
      return Text(TextId::FilePathNotFound, language);
    case FailBadFileMode:
      return Text(TextId::FileBadMode, language);
    // EEXIST maps to this number, so the text can also mean that something with that name was
    // already there, not that a program has it open.
    case FailFileAlreadyOpen:
      return Text(TextId::FileAlreadyOpen, language);
    // FailureNumberFromErrno() does not return this number, so it has to come from code that sets
    // it directly.
    case FailInputPastEnd:
      return Text(TextId::FileInputPastEnd, language);
    // Numbers without a wording are shown as they are, in English for both languages: a missing
    // file is "File Error [53]", a refused permission "File Error [70]". FailFolderInUse has no
    // case either, yet it must not appear in this form, so a caller has to handle 1001 before it
    // gets here.
    default:
      return "File Error [" + std::to_string(failureNumber) + "]";
  }
}

// Gives the wording of a failure and, on a second line, the place it is about: 61 with
// "pics/a.jpg" gives "Disk Full" and below it "pics/a.jpg". The place is added unchanged in either
// language, so it should be UTF-8 like the rest of a box's text.
std::string FileErrorMessage(int failureNumber, const std::string& place, Language language) {
  std::string text = FileErrorText(failureNumber, language);
  // With an empty place the line break is left out too, so the message does not end in a blank
  // line.
  if (!place.empty()) text += kCrLf + place;
  return text;
}

}  // namespace tovrex
