#pragma once

namespace vantora {

// The message a second start of the client sends to the running one: bring your window forward.
// The updater sends only the message number the client gave it, and the client gives it none.
constexpr int KMsgShowRunning = 0x0400 + 0x2A;

// Hears the messages to this program folder's client for the rest of the process: the updater's
// notices (an update was found, or nothing is to be done), which are logged, and a second start's
// KMsgShowRunning.
void ListenToUpdater();
// What the channel does with one message; called on the channel's thread.
void HearHostMessage(int aHandle, int aMsgId, int aWParam);

// Brings the window the user works in to the front: the modal window (the settings, the sign-in or
// a box), else the first visible top-level window, restored when minimised. UI thread.
void ShowRunningWindow();
// Asks the client running from this program folder to bring its window forward; false when no
// client heard it.
bool AskRunningToShow();

} // namespace vantora
