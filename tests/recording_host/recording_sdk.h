// The recording host's side of the SDK: the state it holds for the vessels it hosts, which its script sets and
// the module reads back.
#pragma once

#include "Orbitersdk.h"

// Exported by the simulator and declared in no SDK header.
OAPIFUNC int Date2Int(char *date);
OAPIFUNC void InitLib(HINSTANCE hModule);

namespace rec {

// What the script says the flight is at the moment; every vessel flies it.
struct Flight {
  double altitude = 120000.0;  // [m]
  double density = 0.0;        // [kg/m^3]
  double mach = 25.0;
  VECTOR3 airspeed = {{0, 0, 7600.0}};  // vessel frame [m/s]
  bool ground_contact = false;
  VECTOR3 global_pos = {{6.49e6, 0, 0}};
  VECTOR3 global_vel = {{0, 7600.0, 0}};
};
extern Flight flight;

// A vessel of the session: its handle, its module's interface (null for a vessel no module of the session
// runs) and what the module has given the host.
OBJHANDLE NewVessel(const char *name, const char *class_name);
void SetInterface(OBJHANDLE h, VESSEL *v);
// The state the host reads from the module each step: its variable drag elements, particle stream levels and
// beacons, written into the record.
void RecordModuleState(OBJHANDLE h);

// A class file or scenario for the module to read, and the lines a save wrote.
FILEHANDLE OpenClassFile(const char *path);  // null: not readable
FILEHANDLE ScenarioToRead(const char *const *lines, int count);
FILEHANDLE ScenarioToWrite();
int SavedLineCount(FILEHANDLE scn);
const char *SavedLine(FILEHANDLE scn, int i);

// The input box the module opened last, answered with a text as a pilot would; false: none is open.
bool AnswerInputBox(const char *text);

}  // namespace rec
