// The main window's live readings (timer, figures, chart), the live log file and the
// analyser clock.
#include "Main.h"

const int32_t RealtimeIntervals[9] = {1, 2, 5, 10, 15, 20, 30, 45, 60};
int32_t RealtimeTickCount = 0;

void TMainForm::cbAutoSampleClick(TObject*) {}
void TMainForm::logTimerTimer(TObject*) {}
void TMainForm::device_read_realtimeExecute(TObject*) {}
void TMainForm::bLogFileClick(TObject*) {}
void TMainForm::device_sync_rtcExecute(TObject*) {}
void TMainForm::ShowRealtimeReading(double, double) {}
