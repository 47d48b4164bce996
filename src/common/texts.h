#pragma once
// Every user-visible text of the program, in Japanese and in English, kept in
// one table. Texts are UTF-8; half-width katakana stays half-width.

#include <initializer_list>
#include <string>

#include "common/result_codes.h"

namespace tovrex {

enum class Language { Japanese, English };

// The language setting: 0 is Japanese, every other value English.
Language LanguageOf(int uiLanguage);

enum class TextId {
  // Message boxes without a title of their own, and fixed titles.
  DefaultTitle,     // "TOVREX"
  InstanceTitle,    // "KORVEL"
  MainWindowTitle,  // "KORVEL V0.80"
  FileErrorTitle,   // "File Error"
  // Camera link results (the line after "**E20**").
  LinkTimeout,
  LinkChecksum,
  LinkPortError,
  LinkLength,
  LinkHeader,
  LinkCancelled,
  // Start-up, port and copy-start failures.
  AlreadyStarted,  // the whole **E00** text, both languages in one
  CantOpenPort,    // the whole **E01** text
  // Main window captions.
  fraPort,
  lblPort,
  lblBaudRate,
  fraOutKeisiki,
  optSONY,
  optJPEG,
  chkHTML,
  MainLblDirc,
  cmdSelCopy,
  cmdReadDSC,
  cmdEnd,
  // Transfer window captions.
  TransferTitle,
  TransferLblDirc,
  fraCyber,
  TransferFraSpace,
  cmdCancel,
  cmdCancelStop,
  cmdCancelExit,
  cmdStartCopy,
  lblC0,
  lblC1,
  lblC2Heading,  // "ShotDate" .. "Size" are lblC0..lblC5
  lblC3Heading,
  lblC4,
  lblC5,
  lblFree,           // lblC2 of the space frame
  lblTotSize,        // lblC3 of the space frame
  FreeSpaceUnknown,  // shown for a free space that cannot be learned
  cmdSelectAll,
  cmdCancelAll,
  FinishedAll,          // "すべて読み込み終了" / "Finished!"
  FinishedSelection,    // "選択されたページの読込みは終わりました" / "Finished!"
  NothingCopiedNoRoom,  // a run that passed over every chosen picture for lack of space
  EveryPictureInFolder,    // a full copy of pictures the folder holds already
  PicturesWithoutFile,     // directory entries without a file, followed by their numbers
  FolderNotWritable,       // the output folder cannot be written; followed by the folder
  FolderMissing,           // the output folder no longer exists; followed by the folder
  FolderNotWritableShort,  // the same on the free-space label
  TransferFraSpaceNoUnit,  // fraSpace once its figures carry units of their own
  ByteUnit,                // "byte" after a figure of bytes
  // Output-folder window captions.
  FolderTitle,
  FolderLbl1,
  FolderFraSpace,
  FolderCmdOK,
  FolderCmdExit,
  // File-error messages.
  FileDeviceUnavailable,
  FileDiskNotReady,
  FileDeviceIo,
  FileDiskFull,
  FileBadName,
  FilePathNotFound,
  FileBadMode,
  FileAlreadyOpen,
  FileInputPastEnd,
  // Long unattended copies: the sleep block's reason, the run's progress in
  // the window's title ("%1", "%2" put in by FillText), the notification at
  // its end.
  SleepReason,
  RunProgressPictures,  // %1 (done) of %2 pictures
  RunProgressBytes,     // %1 of %2 (an amount of bytes with its unit)
  RunProgressLeft,      // %1 (m:ss) left
  NotifyFinished,
  NotifyStopped,
  NotifyCopied,     // %1 pictures copied to %2
  NotifyCopiedOne,  // %1 (1) picture copied to %2
  // What screen readers say of the controls.
  A11yPicture,   // "Picture %1", a cell
  A11yShotTime,  // %1 year, %2 month's name, %3 day, %4 hh:mm
  A11yMonths,    // the twelve month names, separated by ","
  A11yChosen,    // the states of a cell
  A11yNotChosen,
  A11yTooBig,
  A11yInFolder,
  A11yCopied,
  A11ySeparator,        // between the parts of what is read
  A11yCellKeys,         // how the cells are used from the keyboard
  A11yOutputFolder,     // %1 the folder
  A11yOpensFolder,      // what the folder label does
  A11yFlagJapanese,     // the flag shown while the texts are Japanese
  A11yFlagEnglish,      // the flag shown while the texts are English
  A11yPictureProgress,  // %1 the percentage
  A11yFileWritten,      // %1 the file
  A11yDriveList,        // the output-folder window's lists
  A11yFolderList,
  // Texts of our own, for the command-line front end and the port list.
  PortPermissionDenied,  // followed by the device path
  CliCameraReady,
  CliCopying,
  CliSkippedNoSpace,
  CliSummary,
  CliCancelRequested,
  CliOutputFolderError,
  // Listing and copy of tovrex-cli.
  CliCell,               // "Cell"
  CliPictureNumber,      // "Pic"
  CliTotal,              // "Total"
  CliPictures,           // "pictures"
  CliOnePicture,         // "picture": a count of one
  CliBytes,              // "bytes"
  CliTimeLeft,           // "ETA"
  CliSeconds,            // "s"
  CliCopied,             // "copied"
  CliSkipped,            // "skipped"
  CliFailed,             // "failed"
  CliNotOnCamera,        // a cell of --select that the camera does not have
  CliMissingOnCamera,    // a listed picture the camera no longer has
  CliPicture,            // "picture", before a camera picture number
  CliNoFileForPicture,   // a directory entry whose file the camera does not have
  CliNotTried,           // chosen pictures after a failure, in the summary
  CliFreeSpaceUnknown,   // the output folder's free space cannot be read
  CliFolderCreated,      // followed by the folder
  CliInFolder,           // the heading of the listing's column of files already there
  CliAlreadyThereCount,  // "already there" in the summary
  CliAlreadyThere,       // a picture the output folder already holds, followed by its file
  AlreadyInFolderTip,    // the tip of a marked cell, followed by the file
  HtmlNeedsJpeg,         // pages are made for JPEG pictures only
  ExifOption,            // the main window's choice of an Exif segment in JPEG files
  // The window program without a display, and without a font for Japanese.
  NoDisplay,            // tovrex started where no window can open
  JapaneseFontMissing,  // no installed font draws the Japanese texts
  // The output folder's lock.
  FolderInUse,      // another copy holds the folder; followed by the folder
  IndexNotPlaced,   // the index page has no body line: the run's entries are not in it
  IndexIncomplete,  // index entries or pages that could not be written, in the CLI
  // Why an output folder cannot be used ("%1": what is there, or the system's reason).
  OutputFolderNotAFolder,
  OutputFolderNotWritable,
  OutputFolderCannotCreate,
  OutputFolderMissing,
  LockFileNotUsable,  // something else than a file under the folder's lock file name
  ShotTimeNotGiven,   // a file keeps the time of the copy; followed by "path: reason"
  EmptyRepliesEnded,  // %1 replies without data ended a read
  IndexRefused,       // the index page is a link that is not followed; followed by its path
  PageNotWritten,     // %1 picture, %2 its page's file, %3 the reason
  EntryNotWritten,    // %1 picture
  // The serial line, devices and the camera's speed ("%1", "%2": values put
  // in by FillText).
  PortPermissionNoGroup,  // the owning group may not use the device either
  DeviceProgramTerminal,  // /dev/tty or the program's own terminal
  DeviceNotSerial,        // "not a serial port (%1)", %1 one of the kinds below
  DeviceKindRegularFile,
  DeviceKindFolder,
  DeviceKindPipe,
  DeviceKindSocket,
  DeviceKindBlockDevice,
  DeviceKindOther,
  SessionTimeoutDevice,   // "Device: " and the device
  SessionTimeoutSpeeds,   // no answer at %1, try %2
  SessionTimeoutNoSpeed,  // no answer at any of %1
  SpeedsOr,               // " or " between two speeds
  CliSpeedTrying,         // %1 bit/s
  CliSpeedFound,          // %1 bit/s
  CliVerboseDevice,
  CliVerboseDriver,
  CliVerboseUsbId,
  CliVerboseLatencyTimer,
  CliMilliseconds,  // %1 ms
  CliVerboseSpeed,
  CliVerboseLowLatency,
  CliLowLatencyNotSupported,
  CliLowLatencyAlreadyOn,
  CliLowLatencyTurnedOn,
  CliLowLatencyRefused,
  CliVerboseSessionStart,  // %1 exchanges in %2 ms
  CliVerboseRoundTrip,     // %1 ms an exchange
  CliVerboseUnknown,       // a value the system does not give
  CliPortsProduct,         // column head of tovrex-cli ports
  CliPortsNone,            // no serial port on the system
  CliPortsNotListed,       // a COM entry that names no port of the system
  // A lost line and a port in use (after the port error, and in place of the
  // system's reason for a port another program holds).
  LinkLineLost,       // the line below "Port error." when the line went away
  PortInUse,          // in use by another program, which the system does not name
  PortInUseBy,        // in use by %1 (a list of processes)
  PortProcess,        // "process %1 (%2)": one of that list
  PortProcessNumber,  // "process %1", when the system gives no name
  // Waiting for a lost line to come back and going on.
  ReconnectWaiting,        // %1 device, %2 seconds left
  ReconnectBack,           // %1 device: the camera answers again
  ReconnectResumed,        // %1 cell: the copy goes on with it
  ReconnectListed,         // the line was lost while listing: listed anew, the copy goes on
  ReconnectOtherPictures,  // the camera came back holding other pictures
  ReconnectTimedOut,       // %1 seconds: the adapter did not come back
  ConnectionLostRetry,     // the window's box: connect again, Retry or Cancel
  ReconnectWaitingLabel,   // the window's file label while it waits
  ReconnectListingLabel,   // the window's file label while it lists again
  ReconnectSecondsLabel,   // %1 seconds left, in the window's status label
  ReconnectWaitingTitle,   // %1 seconds left, in the window's title while it waits
  ReconnectListingTitle,   // the window's title while it lists again after the wait
  // tovrex-cli ports --check: what it found, each with the line that fixes it
  // ("%1", "%2": values put in by FillText).
  CheckNoProblem,   // a device with nothing found
  CheckMissing,     // a device that does not exist
  CheckFix,         // before the line that fixes a finding
  CheckUsbAdapter,  // "USB adapter %1": a USB device without a device file
  CheckBrltty,      // brltty has taken the adapter (%1 its process id)
  CheckBrlttyRule,  // the same, known from brltty's udev rule only
  CheckBrlttyFix,
  CheckNotInGroup,          // %1 the device's group
  CheckNotInGroupFix,       // %1 the group
  CheckGroupSinceLogin,     // %1 the group: added to it after logging in
  CheckGroupSinceLoginFix,  // %1 the group
  CheckNoAccess,            // %1 the device's group
  CheckNoAccessFix,
  CheckInUse,     // %1 the program, %2 its process id
  CheckInUseFix,  // %1 the program, %2 its process id
  CheckUnnamedProgram,
  CheckModemManager,
  CheckModemManagerFix,  // %1 and %3 the vendor id, %2 and %4 the product id
  CheckLatencyTimer,     // %1 and %2 the timer in ms
  CheckLatencyTimerFix,  // %1 the timer's file
  // The gallery (gallery/index.html): its page, the alt texts of its
  // thumbnails ("%1", "%2": values put in by FillText), its messages.
  GalleryTitle,
  GalleryCount,     // %1 pictures
  GalleryCountOne,  // one picture
  GalleryNoTimeHeading,
  GalleryDay,       // %1 weekday, %2 day, %3 month (a name of GalleryMonths), %4 year
  GalleryWeekdays,  // seven names from Sunday, separated by ","
  GalleryMonths,    // twelve names from January, separated by ","
  GalleryNoPreview,
  GalleryNoShotTime,
  GalleryCaptionQuality,  // %1 FIN, STD, ECN
  GalleryCaptionShutter,  // %1 1/60
  GalleryCaptionShutterAuto,
  GalleryCaptionNumber,  // %1 the picture's number
  GalleryCaptionFlashOn,
  GalleryCaptionFlashOff,
  GalleryFlashOn,
  GalleryFlashOff,
  GalleryAltPicture,  // %1 the file
  GalleryAltTaken,    // %1 the day (GalleryDay), %2 the time (GalleryAltTime)
  GalleryAltTime,     // %1 hours, %2 minutes, %3 seconds
  GalleryAltNoTime,
  GalleryAltQuality,  // %1 one of the three below
  GalleryQualityFine,
  GalleryQualityStandard,
  GalleryQualityEconomy,
  GalleryAltShutter,  // %1 1/60
  GalleryAltShutterAuto,
  GalleryAltText,       // %1 the record's text
  GalleryAltNumber,     // %1 the picture's number
  GalleryAltSeparator,  // between the parts of an alt text
  GalleryAltEnd,        // after its last part
  GalleryNotJpeg,       // after a picture's path
  GalleryDamaged,
  GalleryTooLarge,
  GalleryUnreadable,
  GalleryTooMany,  // %1 the most pictures a gallery takes
  GalleryFailed,   // followed by the place and reason
  GalleryWritten,  // followed by the page's path
  GallerySummary,  // %1 pictures, %2 thumbnails made, %3 thumbnails removed
  GalleryOption,   // the main window's choice of a gallery after each run
  // Both formats, names from the shot time, the checksum list and verify.
  KeepCameraFileOption,  // the main window's choice of the camera file beside each JPEG
  FileNamesMenu,         // the format menu's submenu of name presets
  FileNameCopyTime,      // the preset of names from the copy time
  FileNameShotTime,      // the preset "1997-05-23 14.07.41"
  FileNameShotFolders,   // the preset "1997/05/1997-05-23 14.07.41"
  ManifestNotWritten,    // %1 picture, %2 place, %3 reason
  CliVerifyReading,      // a picture read again from the camera
  CliVerifySame,
  CliVerifyDiffers,
  CliVerifyNotInFolder,
  CliVerifyNotOnCamera,
  CliVerifyOnlyInFolder,  // followed by a file
  CliVerifySummary,       // %1 same, %2 differ, %3 not in the folder, %4 only in the folder
  CliManifestChanged,     // followed by a file
  CliManifestMissing,     // followed by a file
  CliManifestUnlisted,    // followed by a file
  CliManifestSummary,     // %1 as listed, %2 changed, %3 missing, %4 not listed
  CliManifestMalformed,   // %1 lines
  CliNoManifest,          // followed by the folder
  CliManifestUnreadable,  // followed by the place and reason
  Count
};

const std::string& Text(TextId id, Language language);

// `text` with "%1", "%2", ... replaced by the values, in order.
std::string FillText(std::string text, std::initializer_list<std::string> values);

// "**E20**" CR LF and the text of the result code, as the camera-link failure
// message shows it.
std::string LinkErrorMessage(ResultCode code, Language language);

// "PORT Open Error (" code ")".
std::string PortOpenErrorMessage(int code);

// "**E03** " CR LF " COPY ERROR (" n ")".
std::string CopyErrorMessage(int failureNumber);

// "Form Load ERR (" n ")": an unexpected failure while the transfer window loads.
std::string FormLoadErrorMessage(int failureNumber);

// "S-HTML ERR (" n ")": a failed step of adding a picture to the index page.
std::string IndexEntryErrorMessage(int failureNumber);

// "Separate ERR (" n ")": a failed step of adding a run's separator to the index page.
std::string IndexSeparatorErrorMessage(int failureNumber);

// "Drive Check ERR (" n ")": a drive of the output-folder window that cannot be opened.
std::string DriveCheckErrorMessage(int failureNumber);

// The file-error text of a failure number: the table's text, or
// "File Error [" n "]" for any other number.
std::string FileErrorText(int failureNumber, Language language);

// The file-error text of a failure number with a second line that says where
// and why ("path: the system's reason"); the text alone when `place` is empty.
std::string FileErrorMessage(int failureNumber, const std::string& place, Language language);

// Line break inside message texts.
inline constexpr const char* kCrLf = "\r\n";

}  // namespace tovrex
