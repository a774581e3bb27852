// Vessel class files: <root>/Config/Vessels/<class>.cfg, else <root>/Config/<class>.cfg, and the generic
// items the simulator applies to every vessel of the class after the module's clbkSetClassCaps, so that
// what a class file says overrides what the module set.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Vessel;

namespace sim {

class File;

struct ClassFile {
  std::string class_name;
  std::unique_ptr<File> file;                // the class's own file, handed to clbkSetClassCaps
  std::vector<std::unique_ptr<File>> bases;  // the BaseClass chain, the most basic first
  std::string module;                        // the Module item, own or inherited; empty: none
};

// Finds and reads the class file and its BaseClass chain. Throws sim::Error for a class name that leaves
// the Config folder, a class without a file (naming the places looked at) and a BaseClass loop.
ClassFile OpenClassFile(const std::filesystem::path &root, const std::string &class_name);

// The generic items, from the most basic class file to the class's own, each file's in this order:
// Size, Mass, Inertia, CrossSections, CW, RotResistance, WingAspect, WingEffectiveness, EnableFocus,
// TouchdownPoints, CameraOffset, PropellantResource1..n, MaxFuel, Isp, Max{Main,Retro,Hover,Attitude}Thrust,
// DockRef/DockDir/DockRot, BEGIN_DOCKLIST, BEGIN_ATTACHMENT, MeshName. A value that does not parse, or is out
// of its range (a size, mass, inertia, cross section or touchdown point beyond what a vessel can be; a wing
// number or Isp that is not positive; a drag, tank or thrust below zero), is written to the log with its file,
// line and range, and left out. Items of the real simulator that the
// stand-in has no use for (ClipRadius, AlbedoRGB, GravityGradientDamping, CollisionHull, COG_OverGround, Help, XPDR,
// exhaust references) are not read.
void ApplyClassItems(const ClassFile &cls, ::Vessel &v, const std::function<void(const std::string &)> &log);

}  // namespace sim
