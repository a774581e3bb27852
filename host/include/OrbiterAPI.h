// Simulator SDK surface: types, constants, inline vector helpers and the oapi
// functions a vessel module calls. Declared here from the SDK's documented
// interface so that the module builds on Linux against the stand-in simulator;
// a build against the real SDK uses the SDK's own header instead.
#pragma once

#include <windows.h>

#include <float.h>
#include <math.h>

// The SDK's header brings in the C++ streams; the Windows build made here has no C++ library, and module code
// needs none of them.
#if __has_include(<fstream>)
#include <fstream>
#endif

#if defined(_WIN32)
// DLLCLBK adds extern "C" to the export, so the function goes out under its plain name and can be
// found by a text lookup, as DllMain does with GetProcAddress(hModule, "ExitModule"). DLLEXPORT
// leaves the decorated C++ name, which keeps overloads apart; two DLLCLBK functions cannot share a
// name.
#define DLLEXPORT __declspec(dllexport)
#define DLLIMPORT __declspec(dllimport)
#define DLLCLBK extern "C" __declspec(dllexport)
#else
// Default visibility keeps the symbol exported even when the rest is compiled with hidden
// visibility. Importing needs no mark here, which is why DLLIMPORT is empty.
#define DLLEXPORT __attribute__((visibility("default")))
#define DLLIMPORT
#define DLLCLBK extern "C" __attribute__((visibility("default")))
#endif

// The SDK's headers return a few handles const, which the platform's compiler writes into their decorated
// names; the 2016 executable exports them with a plain pointer return, and a module must import them so. (The
// stand-in defines them as the headers declare them; on Linux the return type is no part of the name.)
#if defined(_WIN32)
#define OAPI_CONST_RETURN
#else
// The macro stands before a pointer typedef, so const applies to the returned pointer itself and
// not to what it points to. A caller can therefore store the result in an ordinary handle on
// either platform.
#define OAPI_CONST_RETURN const
#endif

#ifdef OAPI_IMPLEMENTATION
// Whoever defines the functions must define OAPI_IMPLEMENTATION before including this header;
// other sources get the import side. On a class, OAPIFUNC covers its member functions as a whole.
#define OAPIFUNC DLLEXPORT
#else
#define OAPIFUNC DLLIMPORT
#endif

// ---------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------
typedef void *OBJHANDLE;
// Most of these handles are the same type to the compiler, void *, so a SURFHANDLE passed where an
// OBJHANDLE is expected compiles without a word. Overloads that differ just in two void * handles
// cannot be declared either.
typedef void *VISHANDLE;
typedef void *MESHHANDLE;
// This one is an int *, which lets oapiSetTexture and oapiMeshMaterial have separate overloads for
// MESHHANDLE and DEVMESHHANDLE. It still converts silently to void *, so a function that takes a
// MESHHANDLE alone accepts it too.
typedef int *DEVMESHHANDLE;
typedef void *SURFHANDLE;
typedef void *FILEHANDLE;
typedef void *THRUSTER_HANDLE;
typedef void *THGROUP_HANDLE;
typedef void *PROPELLANT_HANDLE;
typedef void *PSTREAM_HANDLE;
typedef void *DOCKHANDLE;
typedef void *ATTACHMENTHANDLE;
typedef void *AIRFOILHANDLE;
typedef void *ANIMATIONCOMPONENT_HANDLE;
typedef void *CTRLSURFHANDLE;
typedef void *PANELHANDLE;
typedef void *NAVHANDLE;
typedef void *SUPERVESSELHANDLE;
typedef void *NOTEHANDLE;

// ---------------------------------------------------------------------------
// General constants
// ---------------------------------------------------------------------------
const double PI = 3.14159265358979323846;
const double PI05 = 1.57079632679489661923;
const double PI2 = 6.28318530717958647693;
// Degrees times RAD give radians, and radians times DEG give degrees: 90 * RAD is 1.5708, which is
// PI05.
const double RAD = PI / 180.0;
const double DEG = 180.0 / PI;
const double C0 = 299792458.0;
const double TAUA = 499.004783806;
// Metres, as the speed of light times the light time in seconds: 299792458 * 499.004783806 is
// about 1.49598e11.
const double AU = C0 * TAUA;
const double GGRAV = 6.67259e-11;
const double G = 9.81;
// The default p_ref of VESSEL::CreateThruster repeats this number as a literal, so a change here
// does not reach it.
const double ATMP = 101.4e3;
const double ATMD = 1.293;

// ---------------------------------------------------------------------------
// Vectors and matrices
// ---------------------------------------------------------------------------
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
// The array and the named components share storage: data[0] is x, data[1] is y, data[2] is z. The
// nameless struct is a compiler extension, hence the pedantic warning switched off around these
// types. There is no constructor, so a local VECTOR3 holds indeterminate values until it is
// assigned.
typedef union {
  double data[3];
  struct {
    double x, y, z;
  };
} VECTOR3;

typedef union {
  double data[4];
  struct {
    double x, y, z, w;
  };
} VECTOR4;

// Stored row by row: the element in row r and column c, counted from 0, is data[3 * r + c], so m12
// is data[1] and m21 is data[3]. The element-wise operators below loop over data and depend on the
// two views overlapping exactly.
typedef union {
  double data[9];
  struct {
    double m11, m12, m13, m21, m22, m23, m31, m32, m33;
  };
} MATRIX3;

// Also row by row, now with four to a row: m21 is data[4] and m44 is data[15].
typedef union {
  double data[16];
  struct {
    double m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44;
  };
} MATRIX4;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The outer braces open the union and the inner ones its first member, data, so the three
// arguments land in x, y and z by position.
inline VECTOR3 _V(double x, double y, double z) {
  VECTOR3 v = {{x, y, z}};
  return v;
}
inline void veccpy(VECTOR3 &a, const VECTOR3 &b) {
  a.x = b.x;
  a.y = b.y;
  a.z = b.z;
}
inline VECTOR3 operator+(const VECTOR3 &a, const VECTOR3 &b) { return _V(a.x + b.x, a.y + b.y, a.z + b.z); }
inline VECTOR3 operator-(const VECTOR3 &a, const VECTOR3 &b) { return _V(a.x - b.x, a.y - b.y, a.z - b.z); }
// The factor has to stand on the right: v * 2.0 compiles, 2.0 * v finds no overload here. There is
// no vector times vector operator; dotp and crossp name the two products.
inline VECTOR3 operator*(const VECTOR3 &a, const double f) { return _V(a.x * f, a.y * f, a.z * f); }
inline VECTOR3 operator/(const VECTOR3 &a, const double f) { return _V(a.x / f, a.y / f, a.z / f); }
inline VECTOR3 &operator+=(VECTOR3 &a, const VECTOR3 &b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
  return a;
}
inline VECTOR3 &operator-=(VECTOR3 &a, const VECTOR3 &b) {
  a.x -= b.x;
  a.y -= b.y;
  a.z -= b.z;
  return a;
}
// The factor is taken by value, so v *= v.x scales all three components by the x from before the
// call. By reference, y and z would be multiplied with an x that had already changed.
inline VECTOR3 &operator*=(VECTOR3 &a, const double f) {
  a.x *= f;
  a.y *= f;
  a.z *= f;
  return a;
}
// By value for the same reason as in operator*=. Nothing checks for zero: in IEEE arithmetic a
// zero divisor gives infinities, or NaN where the component is zero too.
inline VECTOR3 &operator/=(VECTOR3 &a, const double f) {
  a.x /= f;
  a.y /= f;
  a.z /= f;
  return a;
}
inline VECTOR3 operator-(const VECTOR3 &a) { return _V(-a.x, -a.y, -a.z); }
inline double dotp(const VECTOR3 &a, const VECTOR3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the arguments sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), and swapped it
// gives (0,0,-1). Parallel vectors give zero.
inline VECTOR3 crossp(const VECTOR3 &a, const VECTOR3 &b) {
  return _V(a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y);
}
inline double length(const VECTOR3 &a) { return sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// Saves the square root when lengths are just compared; the limit must then be squared as well.
// For "shorter than 5", test length2(a) < 25.
inline double length2(const VECTOR3 &a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
inline double dist(const VECTOR3 &a, const VECTOR3 &b) { return length(a - b); }
// The length is worked out once, before the first component changes, as operator/= takes it by
// value. (3,0,4) has length 5 and becomes (0.6,0,0.8). A zero vector divides 0 by 0 and ends up as
// three NaNs, so callers must rule it out first.
inline void normalise(VECTOR3 &a) { a /= length(a); }
// Like normalise, with the same condition on zero length, but it returns a new vector and leaves
// the argument alone.
inline VECTOR3 unit(const VECTOR3 &a) { return a / length(a); }

inline MATRIX3 _M(double m11, double m12, double m13, double m21, double m22, double m23, double m31,
                  double m32, double m33) {
  MATRIX3 m = {{m11, m12, m13, m21, m22, m23, m31, m32, m33}};
  return m;
}
inline MATRIX3 identity() { return _M(1, 0, 0, 0, 1, 0, 0, 0, 1); }
// Rows follow a and columns follow b: m12 is a.x * b.y, m21 is a.y * b.x. Swapping the arguments
// gives the transpose.
inline MATRIX3 outerp(const VECTOR3 &a, const VECTOR3 &b) {
  return _M(a.x * b.x, a.x * b.y, a.x * b.z, a.y * b.x, a.y * b.y, a.y * b.z, a.z * b.x, a.z * b.y,
            a.z * b.z);
}
// Adds s to all nine elements and not just to the diagonal: identity() + 1 has 2 on the diagonal
// and 1 elsewhere. M starts out unset, so the loop has to cover the full array.
inline MATRIX3 operator+(const MATRIX3 &A, double s) {
  MATRIX3 M;
  for (int i = 0; i < 9; i++) M.data[i] = A.data[i] + s;
  return M;
}
inline MATRIX3 operator-(const MATRIX3 &A, double s) {
  MATRIX3 M;
  for (int i = 0; i < 9; i++) M.data[i] = A.data[i] - s;
  return M;
}
inline MATRIX3 operator*(const MATRIX3 &A, double s) {
  MATRIX3 M;
  for (int i = 0; i < 9; i++) M.data[i] = A.data[i] * s;
  return M;
}
inline MATRIX3 operator/(const MATRIX3 &A, double s) {
  MATRIX3 M;
  for (int i = 0; i < 9; i++) M.data[i] = A.data[i] / s;
  return M;
}
inline MATRIX3 &operator*=(MATRIX3 &A, double s) {
  for (int i = 0; i < 9; i++) A.data[i] *= s;
  return A;
}
inline MATRIX3 &operator/=(MATRIX3 &A, double s) {
  for (int i = 0; i < 9; i++) A.data[i] /= s;
  return A;
}
// Takes b as a column vector: each component of the result is one row of A times b.
inline VECTOR3 mul(const MATRIX3 &A, const VECTOR3 &b) {
  return _V(A.m11 * b.x + A.m12 * b.y + A.m13 * b.z, A.m21 * b.x + A.m22 * b.y + A.m23 * b.z,
            A.m31 * b.x + A.m32 * b.y + A.m33 * b.z);
}
// Multiplies by the transpose of A without building it. For a pure rotation the transpose is the
// inverse, so tmul(R, mul(R, v)) returns v up to rounding; for a matrix that also scales it does
// not.
inline VECTOR3 tmul(const MATRIX3 &A, const VECTOR3 &b) {
  return _V(A.m11 * b.x + A.m21 * b.y + A.m31 * b.z, A.m12 * b.x + A.m22 * b.y + A.m32 * b.z,
            A.m13 * b.x + A.m23 * b.y + A.m33 * b.z);
}
// The right-hand matrix acts first: mul(mul(A, B), v) equals mul(A, mul(B, v)) up to rounding. The
// type of the second argument picks between this overload and the vector one.
inline MATRIX3 mul(const MATRIX3 &A, const MATRIX3 &B) {
  return _M(A.m11 * B.m11 + A.m12 * B.m21 + A.m13 * B.m31, A.m11 * B.m12 + A.m12 * B.m22 + A.m13 * B.m32,
            A.m11 * B.m13 + A.m12 * B.m23 + A.m13 * B.m33, A.m21 * B.m11 + A.m22 * B.m21 + A.m23 * B.m31,
            A.m21 * B.m12 + A.m22 * B.m22 + A.m23 * B.m32, A.m21 * B.m13 + A.m22 * B.m23 + A.m23 * B.m33,
            A.m31 * B.m11 + A.m32 * B.m21 + A.m33 * B.m31, A.m31 * B.m12 + A.m32 * B.m22 + A.m33 * B.m32,
            A.m31 * B.m13 + A.m32 * B.m23 + A.m33 * B.m33);
}
// Rotation by `angle` about the unit vector `axis`: v' = v cos a + (axis x v) sin a + axis (axis.v)(1 - cos a).
inline MATRIX3 rotm(const VECTOR3 &axis, double angle) {
  // The axis is used as given, so one that is not of unit length yields a matrix that is no
  // rotation. With axis (0,0,1) and angle PI05, c is 0 and s and t are 1 (up to rounding): the
  // rows are (0,-1,0), (1,0,0), (0,0,1), and mul turns (1,0,0) into (0,1,0).
  double c = cos(angle), s = sin(angle), t = 1.0 - c;
  double x = axis.x, y = axis.y, z = axis.z;
  return _M(t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
            t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c);
}

// The last two arguments are the right and bottom edges, not a width and a height: a box 30 wide
// that starts at 10 has right = 40.
inline RECT _R(int left, int top, int right, int bottom) {
  RECT r = {left, top, right, bottom};
  return r;
}
// Angle into -pi..pi
inline double normangle(double angle) {
  // fmod keeps the sign of the angle and returns a value strictly between -2pi and 2pi, so one
  // shift by 2pi is enough. 4.0 becomes 4.0 - 6.283 = -2.283. The lower end belongs to the range
  // and the upper does not: PI comes out as -PI.
  double a = fmod(angle, PI2);
  return (a >= PI ? a - PI2 : a < -PI ? a + PI2 : a);
}
// Angle into 0..2pi
inline double posangle(double angle) {
  // The remainder is negative just for negative angles, and one turn is added then: -1.0 becomes
  // 5.283. Whole turns give 0.
  double a = fmod(angle, PI2);
  return (a >= 0.0 ? a : a + PI2);
}

// ---------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------
typedef struct {
  // Module and simulator exchange this record by address (oapiCreateVessel, VESSEL::GetStatus) and
  // it carries neither version nor size. Both sides must therefore agree on the order and types of
  // the members; one inserted or moved would shift those after it.
  VECTOR3 rpos;
  VECTOR3 rvel;
  VECTOR3 vrot;
  VECTOR3 arot;
  double fuel;
  double eng_main;
  double eng_hovr;
  OBJHANDLE rbody;
  OBJHANDLE base;
  int port;
  int status;
  VECTOR3 vdata[10];
  double fdata[10];
  DWORD flag[10];
} VESSELSTATUS;

// Extended status record handed to clbkLoadStateEx / ParseScenarioLineEx.
typedef struct {
  // As the first member, the version can be read through the untyped pointer that clbkLoadStateEx
  // receives, before anything is assumed about the rest of the record.
  DWORD version;
  DWORD flag;
  OBJHANDLE rbody;
  OBJHANDLE base;
  int port;
  int status;
  VECTOR3 rpos;
  VECTOR3 rvel;
  VECTOR3 vrot;
  VECTOR3 arot;
  double surf_lng, surf_lat, surf_hdg;
  // Counts go with pointers here: nfuel is the number of entries at fuel, and nthruster and
  // ndockinfo do the same for the arrays below. The record has no destructor, so it frees none of
  // them, and copying it copies the addresses and not the entries.
  DWORD nfuel;
  // Declares the nested type and the pointer member in one go; outside, the type is called
  // VESSELSTATUS2::FUELSPEC.
  struct FUELSPEC {
    DWORD idx;
    double level;
  } *fuel;
  DWORD nthruster;
  struct THRUSTSPEC {
    DWORD idx;
    double level;
  } *thruster;
  DWORD ndockinfo;
  struct DOCKINFOSPEC {
    DWORD idx;
    DWORD ridx;
    OBJHANDLE rvessel;
  } *dockinfo;
  DWORD xpdr;
} VESSELSTATUS2;

// SetTouchdownPoints takes an array of these with its length, so that stiffness, damping and
// friction can differ from point to point; its three-vector overload passes positions alone.
typedef struct {
  VECTOR3 pos;
  double stiffness;
  double damping;
  double mu;
  double mu_lng;
} TOUCHDOWNVTX;

// A plain aggregate, which can be filled by a braced list in member order; moving a member would
// silently reassign the values in such lists. Members left off the end of a list become zero,
// which for the enums means their first value: EMISSIVE, LVL_FLAT and ATM_FLAT.
typedef struct {
  DWORD flags;
  double srcsize;
  double srcrate;
  double v0;
  double srcspread;
  double lifetime;
  double growthrate;
  double atmslowdown;
  enum LTYPE { EMISSIVE, DIFFUSE } ltype;
  enum LEVELMAP { LVL_FLAT, LVL_LIN, LVL_SQRT, LVL_PLIN, LVL_PSQRT } levelmap;
  double lmin, lmax;
  enum ATMSMAP { ATM_FLAT, ATM_PLIN, ATM_PLOG } atmsmap;
  double amin, amax;
  SURFHANDLE tex;
} PARTICLESTREAMSPEC;

// pos and col are addresses, not copies, so the vectors behind them have to exist whenever the
// record is read.
typedef struct {
  DWORD shape;
  VECTOR3 *pos;
  VECTOR3 *col;
  double size;
  double falloff;
  double period;
  double duration;
  double tofs;
  bool active;
} BEACONLIGHTSPEC;

#define BEACONSHAPE_COMPACT 0
#define BEACONSHAPE_DIFFUSE 1
#define BEACONSHAPE_STAR 2

typedef struct {
  float r, g, b, a;
} COLOUR4;

// Ambient comes second here, while the light constructors take diffuse, specular, ambient. Both
// orders are made of COLOUR4 values, so the compiler does not notice a mix-up.
typedef struct {
  COLOUR4 diffuse;
  COLOUR4 ambient;
  COLOUR4 specular;
  COLOUR4 emissive;
  float power;
} MATERIAL;

typedef struct {
  DWORD nmesh;
  DWORD ngroup;
  VECTOR3 hudcnt;
  double size;
} VCHUDSPEC;

typedef struct {
  RECT pos;
  DWORD nmesh;
  DWORD ngroup;
  DWORD flag;
  int nbt1;
  int nbt2;
  int bt_yofs;
  int bt_ydist;
} EXTMFDSPEC;

// Bits for the flag member of EXTMFDSPEC; both together are 0x0003.
#define MFD_SHOWMODELABELS 0x0001
#define MFD_TRANSPARENT_WHEN_OFF 0x0002

typedef struct {
  RECT pos;
  int nbt_left;
  int nbt_right;
  int bt_yofs;
  int bt_ydist;
} MFDSPEC;

typedef struct {
  DWORD nmesh;
  DWORD ngroup;
} VCMFDSPEC;

typedef struct {
  int W;
  int H;
  int CX;
  int CY;
  double Scale;
  int Markersize;
} HUDPAINTSPEC;

// level, lpos and ldir are stored as addresses. A local variable must not be used there if the
// exhaust may still read it after the function has returned. The EXHAUST_CONSTANT flags below
// correspond to these three pointers one by one.
typedef struct {
  THRUSTER_HANDLE th;
  double *level;
  VECTOR3 *lpos;
  VECTOR3 *ldir;
  double lsize;
  double wsize;
  double lofs;
  double modulate;
  SURFHANDLE tex;
  DWORD flags;
  UINT id;
} EXHAUSTSPEC;

#define EXHAUST_CONSTANTLEVEL 0x0001
#define EXHAUST_CONSTANTPOS 0x0002
#define EXHAUST_CONSTANTDIR 0x0004

// ---------------------------------------------------------------------------
// Animation transforms
// ---------------------------------------------------------------------------
#define LOCALVERTEXLIST ((UINT)(-1))
// A bare cast: the address stays the same and nothing is copied. It lets an array of vertices
// travel through the UINT * that otherwise carries group numbers. The pointer no longer tells
// which it is, so LOCALVERTEXLIST goes in as the mesh number to mark the case, and the count is
// then one of vertices.
#define MAKEGROUPARRAY(x) ((UINT *)x)

// Base of the animation transforms, handed over as MGROUP_TRANSFORM *. The receiver asks the
// virtual Type() which derived class it holds before it reads members beyond mesh, grp and ngrp.
class MGROUP_TRANSFORM {
 public:
  MGROUP_TRANSFORM() : mesh(0), grp(0), ngrp(0) {}
  // Keeps the address of the group array and not its contents, so the array must live as long as
  // the transform; ngrp is its length, which nothing here can check.
  MGROUP_TRANSFORM(UINT _mesh, UINT *_grp, UINT _ngrp) : mesh(_mesh), grp(_grp), ngrp(_ngrp) {}
  enum TYPE { NULLTRANSFORM, ROTATE, TRANSLATE, SCALE };
  virtual TYPE Type() const { return NULLTRANSFORM; }

  UINT mesh;
  UINT *grp;
  UINT ngrp;
};

class MGROUP_ROTATE : public MGROUP_TRANSFORM {
 public:
  MGROUP_ROTATE(UINT _mesh, UINT *_grp, UINT _ngrp, const VECTOR3 &_ref, const VECTOR3 &_axis, float _angle)
      : MGROUP_TRANSFORM(_mesh, _grp, _ngrp), ref(_ref), axis(_axis), angle(_angle) {}
  // Overrides the base by matching its signature exactly, const included. Without the const it
  // would be a new function, and a caller with a base pointer would get NULLTRANSFORM.
  TYPE Type() const { return ROTATE; }

  VECTOR3 ref;
  VECTOR3 axis;
  float angle;
};

class MGROUP_TRANSLATE : public MGROUP_TRANSFORM {
 public:
  MGROUP_TRANSLATE(UINT _mesh, UINT *_grp, UINT _ngrp, const VECTOR3 &_shift)
      : MGROUP_TRANSFORM(_mesh, _grp, _ngrp), shift(_shift) {}
  TYPE Type() const { return TRANSLATE; }

  VECTOR3 shift;
};

class MGROUP_SCALE : public MGROUP_TRANSFORM {
 public:
  MGROUP_SCALE(UINT _mesh, UINT *_grp, UINT _ngrp, const VECTOR3 &_ref, const VECTOR3 &_scale)
      : MGROUP_TRANSFORM(_mesh, _grp, _ngrp), ref(_ref), scale(_scale) {}
  TYPE Type() const { return SCALE; }

  VECTOR3 ref;
  VECTOR3 scale;
};

// ---------------------------------------------------------------------------
// Lights
// ---------------------------------------------------------------------------
class OAPIFUNC LightEmitter {
 public:
  enum TYPE { LT_NONE, LT_POINT, LT_SPOT, LT_DIRECTIONAL };
  // Two bits and their union: 1 | 2 = 3. Test a single view with &, since VIS_ALWAYS is not equal
  // to VIS_COCKPIT but contains it. The values match MESHVIS_EXTERNAL, MESHVIS_COCKPIT and
  // MESHVIS_ALWAYS.
  enum VISIBILITY { VIS_EXTERNAL = 1, VIS_COCKPIT = 2, VIS_ALWAYS = 3 };

  LightEmitter();
  LightEmitter(COLOUR4 diffuse, COLOUR4 specular, COLOUR4 ambient);

  const OBJHANDLE GetObjectHandle() const;
  TYPE GetType() const;
  void SetVisibility(VISIBILITY vis);
  VISIBILITY GetVisibility() const;
  void SetPosition(const VECTOR3 &p);
  // Takes an address where SetPosition takes a value. The variable behind it must outlive its use
  // by the light, so a temporary or a local will not do; the same goes for SetDirectionRef and
  // SetIntensityRef.
  void SetPositionRef(const VECTOR3 *p);
  void SetDirection(const VECTOR3 &d);
  void SetDirectionRef(const VECTOR3 *d);
  void SetIntensity(double in);
  void SetIntensityRef(double *pin);
  double GetIntensity() const;
  void Activate(bool act);
  bool IsActive() const;

 protected:
  OBJHANDLE Attach(OBJHANDLE hObj);
  OBJHANDLE Detach();

  TYPE ltype;
  VISIBILITY visibility;
  OBJHANDLE hRef;
  bool active;
  COLOUR4 col_diff;
  COLOUR4 col_spec;
  COLOUR4 col_ambi;
  // Intensity, position and direction each have a pointer (intens, pos, dir) and a value held in
  // the object (lintens, lpos, ldir), in line with the two kinds of setter. The methods are
  // implemented outside the module, so the order and types of these members must stay as they are.
  const double *intens;
  double lintens;
  const VECTOR3 *pos;
  const VECTOR3 *dir;
  VECTOR3 lpos;
  VECTOR3 ldir;
};

class OAPIFUNC PointLight : public LightEmitter {
 public:
  PointLight(OBJHANDLE hObj, const VECTOR3 &_pos, double _range, double att0, double att1, double att2);
  PointLight(OBJHANDLE hObj, const VECTOR3 &_pos, double _range, double att0, double att1, double att2,
             COLOUR4 diffuse, COLOUR4 specular, COLOUR4 ambient);
  double GetRange() const;
  void SetRange(double _range);
  // Gives a bare pointer without a length; the array behind the class's attenuation, att, has
  // three entries.
  const double *GetAttenuation() const;
  void SetAttenuation(double att0, double att1, double att2);

 protected:
  double range;
  double att[3];
};

class OAPIFUNC SpotLight : public PointLight {
 public:
  SpotLight(OBJHANDLE hObj, const VECTOR3 &_pos, const VECTOR3 &_dir, double _range, double att0, double att1,
            double att2, double _umbra, double _penumbra);
  SpotLight(OBJHANDLE hObj, const VECTOR3 &_pos, const VECTOR3 &_dir, double _range, double att0, double att1,
            double att2, double _umbra, double _penumbra, COLOUR4 diffuse, COLOUR4 specular, COLOUR4 ambient);
  void SetAperture(double _umbra, double _penumbra);
  double GetUmbra() const;
  double GetPenumbra() const;

 protected:
  double umbra;
  double penumbra;
};

// ---------------------------------------------------------------------------
// Callback types
// ---------------------------------------------------------------------------
class VESSEL;
// Results go back through cl, cm and cd alone, so an implementation has to write all three on
// every path. The Ex form below also gets the vessel and a context pointer, which lets one
// function serve several airfoils without global variables.
typedef void (*AirfoilCoeffFunc)(double aoa, double M, double Re, double *cl, double *cm, double *cd);
typedef void (*AirfoilCoeffFuncEx)(VESSEL *v, double aoa, double M, double Re, void *context, double *cl,
                                   double *cm, double *cd);
// A plain function pointer: a static or free function fits, a member function or a lambda with
// captures does not.
typedef void (*LoadMeshClbkFunc)(MESHHANDLE hMesh, bool firstload);
typedef double (*LiftCoeffFunc)(double aoa);  // obsolete

// ---------------------------------------------------------------------------
// Enumerations and flag values
// ---------------------------------------------------------------------------
enum THGROUP_TYPE {
  // Values run from 0 to 14 (THGROUP_ATT_BACK) without a gap, and then jump to 64 for
  // THGROUP_USER. In the linear pairs RIGHT comes before LEFT, the reverse of the yaw and bank
  // pairs, so do not derive one from another by a fixed step.
  THGROUP_MAIN,
  THGROUP_RETRO,
  THGROUP_HOVER,
  THGROUP_ATT_PITCHUP,
  THGROUP_ATT_PITCHDOWN,
  THGROUP_ATT_YAWLEFT,
  THGROUP_ATT_YAWRIGHT,
  THGROUP_ATT_BANKLEFT,
  THGROUP_ATT_BANKRIGHT,
  THGROUP_ATT_RIGHT,
  THGROUP_ATT_LEFT,
  THGROUP_ATT_UP,
  THGROUP_ATT_DOWN,
  THGROUP_ATT_FORWARD,
  THGROUP_ATT_BACK,
  THGROUP_USER = 0x40
};

#define NAVMODE_KILLROT 1
#define NAVMODE_HLEVEL 2
#define NAVMODE_PROGRADE 3
#define NAVMODE_RETROGRADE 4
#define NAVMODE_NORMAL 5
#define NAVMODE_ANTINORMAL 6
#define NAVMODE_HOLDALT 7
// The bit for a mode is 1 << (mode - 1): NAVMODE_HOLDALT is 7 and its bit is 1 << 6 = 0x40. The
// mode numbers must not be combined with |, as 1 | 2 would read as NAVMODE_PROGRADE.
#define NAVBIT_KILLROT 0x01
#define NAVBIT_HLEVEL 0x02
#define NAVBIT_PROGRADE 0x04
#define NAVBIT_RETROGRADE 0x08
#define NAVBIT_NORMAL 0x10
#define NAVBIT_ANTINORMAL 0x20
#define NAVBIT_HOLDALT 0x40

enum AltitudeMode { ALTMODE_MEANRAD, ALTMODE_GROUND };

typedef enum { FRAME_GLOBAL, FRAME_LOCAL, FRAME_REFLOCAL, FRAME_HORIZON } REFFRAME;

#define MESHVIS_NEVER 0x00
#define MESHVIS_EXTERNAL 0x01
#define MESHVIS_COCKPIT 0x02
// 0x01 | 0x02 = 0x03; despite the name, the MESHVIS_VC bit is not part of it.
#define MESHVIS_ALWAYS (MESHVIS_EXTERNAL | MESHVIS_COCKPIT)
#define MESHVIS_VC 0x04
#define MESHVIS_EXTPASS 0x10

typedef enum { FILE_IN, FILE_OUT, FILE_APP, FILE_IN_ZEROONFAIL } FileAccessMode;
typedef enum { ROOT, CONFIG, SCENARIOS, TEXTURES, TEXTURES2, MESHES, MODULES } PathRoot;
typedef enum { LIFT_VERTICAL, LIFT_HORIZONTAL } AIRFOIL_ORIENTATION;

// Aerodynamic control surfaces: what each one controls, and the axis it turns about.
typedef enum {
  AIRCTRL_ELEVATOR,
  AIRCTRL_RUDDER,
  AIRCTRL_AILERON,
  AIRCTRL_FLAP,
  AIRCTRL_ELEVATORTRIM,
  AIRCTRL_RUDDERTRIM
} AIRCTRL_TYPE;
#define AIRCTRL_AXIS_AUTO 0
#define AIRCTRL_AXIS_YPOS 1
#define AIRCTRL_AXIS_YNEG 2
#define AIRCTRL_AXIS_XPOS 3
#define AIRCTRL_AXIS_XNEG 4

#define PANEL_REDRAW_NEVER 0x0000
#define PANEL_REDRAW_ALWAYS 0x0001
#define PANEL_REDRAW_MOUSE 0x0002
// Equal to PANEL_REDRAW_ALWAYS | PANEL_REDRAW_MOUSE, so an event must be compared with ==: a test
// with & would take an INIT event for either of those. The two values from 0x1000 up are separate
// bits that leave the low part untouched.
#define PANEL_REDRAW_INIT 0x0003
#define PANEL_REDRAW_USER 0x0004
#define PANEL_REDRAW_GDI 0x1000
#define PANEL_REDRAW_SKETCHPAD 0x2000

#define PANEL_MOUSE_IGNORE 0x00
#define PANEL_MOUSE_LBDOWN 0x01
#define PANEL_MOUSE_RBDOWN 0x02
#define PANEL_MOUSE_LBUP 0x04
#define PANEL_MOUSE_RBUP 0x08
#define PANEL_MOUSE_LBPRESSED 0x10
#define PANEL_MOUSE_RBPRESSED 0x20
// Masks for either button: 0x01 | 0x02 = 0x03, 0x04 | 0x08 = 0x0C and 0x10 | 0x20 = 0x30. A test
// such as event & PANEL_MOUSE_DOWN catches both.
#define PANEL_MOUSE_DOWN 0x03
#define PANEL_MOUSE_UP 0x0C
#define PANEL_MOUSE_PRESSED 0x30
#define PANEL_MOUSE_ONREPLAY 0x40

#define PANEL_MAP_NONE 0x00
#define PANEL_MAP_BACKGROUND 0x01
#define PANEL_MAP_CURRENT 0x02
#define PANEL_MAP_BGONREQUEST 0x03
#define PANEL_MAP_DIRECT 0x04

#define COCKPIT_GENERIC 1
#define COCKPIT_PANELS 2
#define COCKPIT_VIRTUAL 3

// Negative, so a mode has to be kept in a signed type, as clbkMFDMode does, for this comparison to
// hold.
#define MFD_REFRESHBUTTONS -1
#define MFD_NONE 0
#define MFD_ORBIT 1
#define MFD_SURFACE 2
#define MFD_MAP 3
#define MFD_HSI 4
#define MFD_LANDING 5
#define MFD_DOCKING 6
#define MFD_OPLANEALIGN 7
#define MFD_OSYNC 8
#define MFD_TRANSFER 9
#define MFD_COMMS 10
#define MFD_USERTYPE 64
// Equal to the highest built-in number, MFD_COMMS, because the modes count from 1; an array
// indexed by mode needs one entry more.
#define BUILTIN_MFD_MODES 10

#define MFD_LEFT 0
#define MFD_RIGHT 1
#define MFD_USER1 2
#define MFD_USER2 3
#define MFD_USER3 4
#define MFD_USER4 5
#define MFD_USER5 6
#define MFD_USER6 7
#define MFD_USER7 8
#define MFD_USER8 9
#define MFD_USER9 10
#define MFD_USER10 11
// A count, one above the last identifier: MFD_USERn is n + 1, so MFD_USER10 is 11 and an array of
// MAXMFD entries has room for it.
#define MAXMFD 12

#define HUD_NONE 0
#define HUD_ORBIT 1
#define HUD_SURFACE 2
#define HUD_DOCKING 3

#define OBJTP_INVALID 0
#define OBJTP_GENERIC 1
#define OBJTP_CBODY 2
#define OBJTP_STAR 3
#define OBJTP_PLANET 4
#define OBJTP_VESSEL 10
#define OBJTP_SURFBASE 20

// The largest UINT, 4294967295. Check for it before using a dock number as an index or comparing
// it with DockCount.
const UINT ALLDOCKS = (UINT)-1;

// ---------------------------------------------------------------------------
// Keyboard scan codes (DirectInput numbering)
// ---------------------------------------------------------------------------
#define OAPI_KEY_ESCAPE 0x01
// The codes follow key positions and not characters. Digits 1 to 9 are the digit plus 1, but 0
// comes after 9 at 0x0B; letters run along the keyboard rows, so a code cannot be computed from a
// letter.
#define OAPI_KEY_1 0x02
#define OAPI_KEY_2 0x03
#define OAPI_KEY_3 0x04
#define OAPI_KEY_4 0x05
#define OAPI_KEY_5 0x06
#define OAPI_KEY_6 0x07
#define OAPI_KEY_7 0x08
#define OAPI_KEY_8 0x09
#define OAPI_KEY_9 0x0A
#define OAPI_KEY_0 0x0B
#define OAPI_KEY_MINUS 0x0C
#define OAPI_KEY_EQUALS 0x0D
#define OAPI_KEY_BACK 0x0E
#define OAPI_KEY_TAB 0x0F
#define OAPI_KEY_Q 0x10
#define OAPI_KEY_W 0x11
#define OAPI_KEY_E 0x12
#define OAPI_KEY_R 0x13
#define OAPI_KEY_T 0x14
#define OAPI_KEY_Y 0x15
#define OAPI_KEY_U 0x16
#define OAPI_KEY_I 0x17
#define OAPI_KEY_O 0x18
#define OAPI_KEY_P 0x19
#define OAPI_KEY_LBRACKET 0x1A
#define OAPI_KEY_RBRACKET 0x1B
#define OAPI_KEY_RETURN 0x1C
#define OAPI_KEY_LCONTROL 0x1D
#define OAPI_KEY_A 0x1E
#define OAPI_KEY_S 0x1F
#define OAPI_KEY_D 0x20
#define OAPI_KEY_F 0x21
#define OAPI_KEY_G 0x22
#define OAPI_KEY_H 0x23
#define OAPI_KEY_J 0x24
#define OAPI_KEY_K 0x25
#define OAPI_KEY_L 0x26
#define OAPI_KEY_SEMICOLON 0x27
#define OAPI_KEY_APOSTROPHE 0x28
#define OAPI_KEY_GRAVE 0x29
#define OAPI_KEY_LSHIFT 0x2A
#define OAPI_KEY_BACKSLASH 0x2B
#define OAPI_KEY_Z 0x2C
#define OAPI_KEY_X 0x2D
#define OAPI_KEY_C 0x2E
#define OAPI_KEY_V 0x2F
#define OAPI_KEY_B 0x30
#define OAPI_KEY_N 0x31
#define OAPI_KEY_M 0x32
#define OAPI_KEY_COMMA 0x33
#define OAPI_KEY_PERIOD 0x34
#define OAPI_KEY_SLASH 0x35
#define OAPI_KEY_RSHIFT 0x36
#define OAPI_KEY_MULTIPLY 0x37
#define OAPI_KEY_LALT 0x38
#define OAPI_KEY_SPACE 0x39
#define OAPI_KEY_CAPITAL 0x3A
#define OAPI_KEY_F1 0x3B
#define OAPI_KEY_F2 0x3C
#define OAPI_KEY_F3 0x3D
#define OAPI_KEY_F4 0x3E
#define OAPI_KEY_F5 0x3F
#define OAPI_KEY_F6 0x40
#define OAPI_KEY_F7 0x41
#define OAPI_KEY_F8 0x42
#define OAPI_KEY_F9 0x43
#define OAPI_KEY_F10 0x44
#define OAPI_KEY_NUMPAD7 0x47
#define OAPI_KEY_NUMPAD8 0x48
#define OAPI_KEY_NUMPAD9 0x49
#define OAPI_KEY_SUBTRACT 0x4A
#define OAPI_KEY_NUMPAD4 0x4B
#define OAPI_KEY_NUMPAD5 0x4C
#define OAPI_KEY_NUMPAD6 0x4D
#define OAPI_KEY_ADD 0x4E
#define OAPI_KEY_NUMPAD1 0x4F
#define OAPI_KEY_NUMPAD2 0x50
#define OAPI_KEY_NUMPAD3 0x51
#define OAPI_KEY_NUMPAD0 0x52
#define OAPI_KEY_DECIMAL 0x53
// F11 and F12 do not continue from F10 (0x44); a loop over the function keys must treat them
// apart.
#define OAPI_KEY_F11 0x57
#define OAPI_KEY_F12 0x58
// This and the codes below are those of a related key plus 0x80: right control 0x9D is left
// control 0x1D + 0x80, and home 0xC7 is numpad 7, 0x47 + 0x80. A key state buffer must reach at
// least index 0xC7.
#define OAPI_KEY_RCONTROL 0x9D
#define OAPI_KEY_DIVIDE 0xB5
#define OAPI_KEY_RALT 0xB8
#define OAPI_KEY_HOME 0xC7

// The top bit of the byte marks a pressed key. The result is 0x80 or 0, so test it for nonzero and
// do not compare it with 1 or true. It works for signed and unsigned char alike.
#define KEYDOWN(buf, key) ((buf)[key] & 0x80)
// Overwrites the entry, so code that reads the same buffer later sees the key as up; the buffer
// must be writable.
#define RESETKEY(buf, key) ((buf)[key] = 0)
#define KEYMOD_LSHIFT(buf) (KEYDOWN(buf, OAPI_KEY_LSHIFT))
#define KEYMOD_RSHIFT(buf) (KEYDOWN(buf, OAPI_KEY_RSHIFT))
// Because of ||, the result is 0 or 1, unlike the one-sided macros, and buf may be evaluated
// twice: pass an expression without side effects.
#define KEYMOD_SHIFT(buf) (KEYMOD_LSHIFT(buf) || KEYMOD_RSHIFT(buf))
#define KEYMOD_LCONTROL(buf) (KEYDOWN(buf, OAPI_KEY_LCONTROL))
#define KEYMOD_RCONTROL(buf) (KEYDOWN(buf, OAPI_KEY_RCONTROL))
#define KEYMOD_CONTROL(buf) (KEYMOD_LCONTROL(buf) || KEYMOD_RCONTROL(buf))
#define KEYMOD_LALT(buf) (KEYDOWN(buf, OAPI_KEY_LALT))
#define KEYMOD_RALT(buf) (KEYDOWN(buf, OAPI_KEY_RALT))
#define KEYMOD_ALT(buf) (KEYMOD_LALT(buf) || KEYMOD_RALT(buf))

// ---------------------------------------------------------------------------
// Simulator functions
// ---------------------------------------------------------------------------
// Meshes and textures
OAPIFUNC MESHHANDLE oapiLoadMesh(const char *fname);
OAPIFUNC OAPI_CONST_RETURN MESHHANDLE oapiLoadMeshGlobal(const char *fname);
OAPIFUNC OAPI_CONST_RETURN MESHHANDLE oapiLoadMeshGlobal(const char *fname, LoadMeshClbkFunc fClbk);
OAPIFUNC SURFHANDLE oapiLoadTexture(const char *fname, bool dynamic = false);
OAPIFUNC void oapiReleaseTexture(SURFHANDLE hTex);
OAPIFUNC SURFHANDLE oapiGetTextureHandle(MESHHANDLE hMesh, DWORD texidx);
OAPIFUNC bool oapiSetTexture(MESHHANDLE hMesh, DWORD texidx, SURFHANDLE tex);
OAPIFUNC bool oapiSetTexture(DEVMESHHANDLE hMesh, DWORD texidx, SURFHANDLE tex);
// Returns a pointer through which the material can be changed in place. The DEVMESHHANDLE overload
// fills *mat instead and returns an int; a change then goes back through oapiSetMaterial.
OAPIFUNC MATERIAL *oapiMeshMaterial(MESHHANDLE hMesh, DWORD idx);
OAPIFUNC int oapiMeshMaterial(DEVMESHHANDLE hMesh, DWORD idx, MATERIAL *mat);
OAPIFUNC int oapiSetMaterial(DEVMESHHANDLE hMesh, DWORD matidx, const MATERIAL *mat);
// The parameter is char * and not const char *, so a string literal needs a cast. On Windows the
// type is part of the decorated name: adding const here would ask for a function under another
// name. The same holds for the other char * parameters below.
OAPIFUNC SURFHANDLE oapiRegisterExhaustTexture(char *name);
OAPIFUNC SURFHANDLE oapiRegisterParticleTexture(char *name);

// Aerodynamics
OAPIFUNC double oapiGetInducedDrag(double cl, double A, double e);
OAPIFUNC double oapiGetWaveDrag(double M, double M1, double M2, double M3, double cmax);

// Objects
OAPIFUNC double oapiGetMass(OBJHANDLE hObj);
OAPIFUNC void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3 *pos);
OAPIFUNC OBJHANDLE oapiGetFocusObject();
OAPIFUNC OBJHANDLE oapiGetObjectByName(char *name);
// Yields the base class pointer. Casting it to a module's own class is valid just when the vessel
// really is of that class, so establish that first.
OAPIFUNC VESSEL *oapiGetVesselInterface(OBJHANDLE hVessel);
OAPIFUNC OBJHANDLE oapiCreateVessel(const char *name, const char *classname, const VESSELSTATUS &status);
OAPIFUNC bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE hAlternativeCameraTarget = 0);
OAPIFUNC int oapiGetObjectType(OBJHANDLE hObj);

// Files
OAPIFUNC FILEHANDLE oapiOpenFile(const char *fname, FileAccessMode mode, PathRoot root = ROOT);
OAPIFUNC void oapiCloseFile(FILEHANDLE file, FileAccessMode mode);
OAPIFUNC bool oapiReadItem_int(FILEHANDLE f, char *item, int &i);
// line is a reference to the caller's pointer: the call repoints it and needs no buffer from the
// caller. Copy any text that must survive the next call.
OAPIFUNC bool oapiReadScenario_nextline(FILEHANDLE scn, char *&line);
OAPIFUNC void oapiWriteScenario_string(FILEHANDLE scn, char *item, char *string);

// Log
OAPIFUNC void oapiWriteLog(char *line);
// format is read as a printf format, so a text that may contain % goes to oapiWriteLog or through
// "%s".
OAPIFUNC void oapiWriteLogV(const char *format, ...);

// Cockpit, camera and displays
OAPIFUNC int oapiCockpitMode();
OAPIFUNC void oapiCameraAttach(OBJHANDLE hObj, int mode);
OAPIFUNC void oapiCameraSetCockpitDir(double polar, double azimuth, bool transition = false);
OAPIFUNC void oapiVCRegisterArea(int id, const RECT &tgtrect, int draw_event, int mouse_event, int bkmode,
                                 SURFHANDLE tgt);
OAPIFUNC void oapiVCRegisterArea(int id, int draw_event, int mouse_event);
OAPIFUNC void oapiVCSetAreaClickmode_Quadrilateral(int id, const VECTOR3 &p1, const VECTOR3 &p2,
                                                   const VECTOR3 &p3, const VECTOR3 &p4);
OAPIFUNC void oapiVCTriggerRedrawArea(int vc_id, int area_id);
OAPIFUNC void oapiVCRegisterHUD(const VCHUDSPEC *spec);
OAPIFUNC void oapiRegisterMFD(int mfd, const EXTMFDSPEC *spec);
OAPIFUNC int oapiGetMFDMode(int mfd);
OAPIFUNC const char *oapiMFDButtonLabel(int mfd, int bt);
OAPIFUNC bool oapiProcessMFDButton(int mfd, int bt, int event);
OAPIFUNC int oapiSendMFDKey(int mfd, DWORD key);
// Pair each call with oapiReleaseDC for the same surface and device context, on early returns as
// well.
OAPIFUNC HDC oapiGetDC(SURFHANDLE surf);
OAPIFUNC void oapiReleaseDC(SURFHANDLE surf, HDC hDC);
// Clbk is a plain function pointer, so an object can reach it just through usrdata, which must
// still be valid when the callback runs.
OAPIFUNC void oapiOpenInputBox(char *title, bool (*Clbk)(void *, char *, void *), char *buf = 0, int vislen = 20,
                               void *usrdata = 0);

// One source file of a module defines ORBITER_MODULE before including the SDK: it then carries the call that
// links in the SDK library's start-up object, and the build date the simulator logs when it loads the module.
#ifdef ORBITER_MODULE
void dummy();
// Not inline: with ORBITER_MODULE defined in two sources of a module, the linker would find this
// function and ModuleDate twice.
void calldummy() { dummy(); }
// The date is that of compiling this one source; rebuilding others leaves it unchanged. The cast
// drops the literal's const, so the text must not be written to.
DLLCLBK char *ModuleDate() { return (char *)__DATE__; }
#endif
