// The program reads every workbook the user picks in its worker program (vantorix-reader,
// installed beside the executable), so that a damaged or hostile file ends only that process.
#pragma once

// Sets the spreadsheet wrapper to read through the worker program under the program's limits,
// and the data module's statements to run while the windows wait. While a workbook is read or a
// statement runs, the windows are repainted but take no input, and Esc ends the read or cancels
// the statement on the server at once (the caller then keeps what it had: the previous cloud
// stays, the dialog stays open). The wait cursor shows from the start of such a wait until the
// program is idle again.
void installWorkbookReader();
