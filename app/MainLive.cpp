// The main window's live readings (timer, figures, chart), the live log file and the
// analyser clock.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "Main.h"
#include "commdlg.h"
#include "files.h"

const int32_t RealtimeIntervals[9] = {1, 2, 5, 10, 15, 20, 30, 45, 60};
int32_t RealtimeTickCount = 0;
TDateTime (*LiveClock)() = Now;

namespace {

// Each series keeps the last hour at one reading a second.
constexpr int kMaxLivePoints = 3600;

// Shows one gas: its figure, and its point on the chart unless the value is an error code.
void ShowLiveGas(TLabel* Figure, TFastLineSeries* Series, double Value, TDateTime Time) {
  if (Value > 100.0) {
    Figure->SetCaption("-");
    return;
  }
  Figure->SetCaption(FormatFloat("0.0 %", Value));
  Series->AddXY(Time, Value, "", clTeeColor);
  if (Series->Count() > kMaxLivePoints) {
    Series->XValues->Delete(0);
    Series->YValues->Delete(0);
  }
}

// A reading in fixed notation with a "." whatever the locale, or nothing from 100 on.
std::string LogValue(double Value, int Decimals) {
  if (!(Value < 100.0)) return std::string();
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, Value, std::chars_format::fixed, Decimals);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

// A vertical axis shows 0 % up to the first of these that holds every point of its series:
// round, steady ranges, fine enough for traces of a gas and with room for full scale.
constexpr double kAxisCeilings[] = {5, 10, 25, 50, 100};

// A reading below 0 (a cell drifting below its zero) takes the bottom of the axis down by
// whole label steps, so that the point is drawn and the labels below 0 keep the steps of those
// above it. The step is the chart's own choice for the range and its height: the range is
// laid out until the bottom is a whole number of steps below 0 (a longer range may want a
// longer step, so this may take a second turn).
void FitLiveAxis(TChart* Chart, TChartAxis* Axis, const TChartSeries* Series) {
  const double top = Series->Count() > 0 ? Series->YValues->MaxValue() : 0;
  const double lowest = Series->Count() > 0 ? Series->YValues->MinValue() : 0;
  double ceiling = kAxisCeilings[std::size(kAxisCeilings) - 1];
  for (double c : kAxisCeilings)
    if (top <= c) {
      ceiling = c;
      break;
    }
  double bottom = 0;
  if (lowest < 0) {
    Axis->SetMinMax(0, ceiling);
    Chart->Layout();
    for (int turn = 0; turn < 4; ++turn) {
      const double step = Axis->CalcIncrement();
      bottom = -std::ceil(-lowest / step) * step;
      Axis->SetMinMax(bottom, ceiling);
      Chart->Layout();
      if (Axis->CalcIncrement() == step) break;
    }
  }
  if (Axis->GetAutomatic() || Axis->GetMinimum() != bottom || Axis->GetMaximum() != ceiling)
    Axis->SetMinMax(bottom, ceiling);
}

}  // namespace

// ---- Live readings --------------------------------------------------------------------------

void TMainForm::cbAutoSampleClick(TObject*) { logTimer->SetEnabled(cbAutoSample->GetChecked()); }

void TMainForm::logTimerTimer(TObject*) {
  const int32_t interval = RealtimeIntervals[cbFreq->GetItemIndex()];
  RealtimeTickCount = (RealtimeTickCount + 1) % interval;
  if (RealtimeTickCount == 0) device_read_realtimeExecute(this);
}

void TMainForm::device_read_realtimeExecute(TObject*) {
  TRequest r = RealtimeRequest();
  if (!Serial->Request(r.Payload, r.Length, r.ReplyLength)) return;
  ShowRealtimeReading(GetFloat(Serial->RxBuffer + OFS_REALTIME_O2), GetFloat(Serial->RxBuffer + OFS_REALTIME_CO2));
}

void TMainForm::ShowRealtimeReading(double Oxygen, double CarbonDioxide) {
  const TDateTime now = LiveClock();
  ShowLiveGas(lOxy, mOxy, Oxygen, now);
  ShowLiveGas(lCO2, mCO2, CarbonDioxide, now);
  FitLiveChartAxes();
  if (LiveLogFileName.IsEmpty()) return;
  // The line's time is taken when it is written.
  const std::string line = DateTimeToStr(LiveClock()).str() + "," + LogValue(Oxygen, 3) + "," +
                           LogValue(CarbonDioxide, 1) + ",\r\n";
  const bool written = AppendLiveLog(line);
  if (written == LiveLogFailing) {
    LiveLogFailing = !written;
    ShowLiveLogFile();
  }
}

void TMainForm::FitLiveChartAxes() {
  FitLiveAxis(Chart1, Chart1->LeftAxis, mOxy);
  FitLiveAxis(Chart1, Chart1->RightAxis, mCO2);
}

// ---- Live log file --------------------------------------------------------------------------

bool TMainForm::AppendLiveLog(const std::string& Text) {
  return win32::WriteAnsiFile(LiveLogFileName.c_str(), win32::FileMode::Append, Text.data(), Text.size());
}

void TMainForm::ShowLiveLogFile() {
  AnsiString text = LiveLogFileName;
  if (!text.IsEmpty() && LiveLogFailing) text += "  -  cannot be written, readings are not being logged";
  fLogFile->SetCaption(text);
}

void TMainForm::bLogFileClick(TObject*) {
  if (!LiveLogFileName.IsEmpty()) {
    LiveLogFileName = "";
    LiveLogFailing = false;
    bLogFile->SetCaption("Log to File");
  } else {
    char fileName[260] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = Handle();
    ofn.lpstrFilter = "Comma Separated Values (*.csv)\0*.csv\0All Files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = sizeof fileName;
    ofn.lpstrTitle = "Log to File";
    ofn.lpstrDefExt = ".csv";
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT;
    if (GetSaveFileNameA(&ofn)) {
      LiveLogFileName = fileName;
      bLogFile->SetCaption("Stop Logging...");
      TTreeNode* node = tvPorts->Selected;
      const std::string device = node ? node->GetText().str() : std::string();
      LiveLogFailing = !AppendLiveLog("Brelmoor Controls Logfile for: " + device + "\r\nTime,Oxygen,Carbon Dioxide\r\n");
    }
  }
  ShowLiveLogFile();
}

// ---- Analyser clock -------------------------------------------------------------------------

void TMainForm::device_sync_rtcExecute(TObject*) {
  for (;;) {
    // Taken afresh for every try, so a retry sends the time it is then.
    TRequest r = SetClockRequest(static_cast<uint32_t>(DateTimeToAnalyserTime(LiveClock())));
    if (Serial->Request(r.Payload, r.Length, r.ReplyLength)) {
      Application->MessageBox("Clock Synchronisation Successful", "Confirm", MB_OK | MB_ICONINFORMATION);
      return;
    }
    if (Application->MessageBox("Clock Synchronisation Failed", "Error", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
      return;
  }
}
