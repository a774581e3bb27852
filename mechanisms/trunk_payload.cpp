// Trunk and payload: the attachment points by which a parent vessel holds the capsule.
#include "module/kq2_capsule.h"

// "T7" at the trunk base holds the capsule on its launcher; "RV" at the nose lets another vessel carry it.
void kq2_capsule::CreateAttachmentPoints() {
  att_launcher = CreateAttachment(true, _V(0, 0, -4.08), _V(0, 0, -1), _V(0, -1, 0), "T7", false);
  att_rv = CreateAttachment(true, _V(0, 0, 3.0), _V(0, 0, 1), _V(0, 1, 0), "RV", false);
}
