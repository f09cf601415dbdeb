// The trajectory calculator: the trapezoidal or triangular velocity profile of a point-to-point
// move, computed from speed, acceleration, deceleration, pulses per revolution and distance, and
// plotted as speed against time. It needs no drive and sends nothing to one.
#pragma once

extern int ProfilePanel;

// Calculator state, kept between calls. Speeds are in revolutions per second, accelerations in
// revolutions per second squared once the unit divisor (1 or 60) has been applied.
extern double ProfSpeed, ProfAcc, ProfDec;
extern int ProfSpeedUnit, ProfAccUnit, ProfDecUnit;
extern unsigned short ProfPulsePerRev;
extern int ProfDistance;
extern double ProfSpeedPulse, ProfAccPulse, ProfDecPulse;   // pulses/s and pulses/s²
extern int ProfAccDist2, ProfDecDist2;                      // speed²/acc and speed²/dec, pulses
extern int ProfAccDist, ProfDecDist, ProfConstDist;         // pulses
extern double ProfMaxSpeed;                                 // revolutions per second
extern double ProfAccTime, ProfDecTime, ProfTotalTime;      // seconds
extern double ProfPlotX[5], ProfPlotY[5];
extern int ProfPlotted;
extern int ProfilePlot;

// Loads the calculator panel inside the main window and computes the panel file's inputs once.
void InitProfilePanel();
// Reads every input, computes, fills every output and replots. Inputs that cannot give a profile
// are refused with a message and leave the last results standing.
void Profile_TCalc();

// Callbacks of the panel file.
int ShowProfilePanel(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int QuitProfileCalc(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ProfileCalc(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Unitchange(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int updatemaker(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int MVPROFILECB(int panel, int event, void* callbackData, int eventData1, int eventData2);
