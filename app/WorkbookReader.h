// The program reads every workbook the user picks in its worker program (vantorix-reader,
// installed beside the executable), so that a damaged or hostile file ends only that process.
#pragma once

// Sets the spreadsheet wrapper to read through the worker program under the program's limits,
// and the data module's statements to run while the windows wait. While a workbook is read or a
// statement runs, the windows are repainted but take no input, and Esc ends the read or cancels
// the statement on the server at once (the caller then keeps what it had: the previous cloud
// stays, the dialog stays open). The wait cursor shows from the start of such a wait until the
// program is idle again.
// Also keeps a spare worker ready for the next workbook (keepSpareReaderReady).
void installWorkbookReader();

// Starts a spare worker (vx::TXLSServer::startSpare) whenever the program has been idle for a
// moment (200 ms) and none is held: after the window first waits for the user, and after a
// listing has taken the spare, once the load is done and its first frame painted. Never during a
// wait or a long process, so it does not take their time. A spare that cannot be started is not
// tried again until the next call with true; false turns it off (a spare held stays until
// TXLSServer::endSpare).
void keepSpareReaderReady(bool on);
