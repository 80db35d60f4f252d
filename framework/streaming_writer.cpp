// SPDX-License-Identifier: MIT
// Writing live components as a binary form description.
#include <algorithm>
#include <vector>

#include "framework/stream_format.h"
#include "framework/streaming.h"

namespace bp {

using namespace stream_format;

namespace {

class TComponentWriter {
 public:
  explicit TComponentWriter(TComponent& root) : FRoot(root) {}

  std::string Write(TComponent& c) {
    FOut.Data.append(kSignature);
    WriteObject(c, 0);
    return std::move(FOut.Data);
  }

 private:
  void WriteObject(TComponent& c, int depth) {
    // Checked on entry, so the recursion through children is bounded before anything is written
    // for this object.
    CheckNesting(depth, " at " + DisplayName(c));
    FOut.ClassName(c.ClassName(), "the class name of " + DisplayName(c));
    FOut.ShortString(c.Name(), "the name of " + DisplayName(c));
    // Depth above 0 means the object has a parent within this description; the top one counts as
    // not placed, whatever parent it has in the program.
    WriteProperties(c, c, "", 0, depth > 0, false);
    FOut.Byte(vaNull);
    c.GetChildren(
        [&](TComponent* child) {
          if (child) WriteObject(*child, depth + 1);
        },
        &FRoot);
    FOut.Byte(vaNull);
  }

  // In the class's write order: read back in this order, each property keeps its own value
  // whatever its neighbours' setters do. A component below the top of the description is placed
  // in its parent before its properties are read; a whole object leaves out no default.
  void WriteProperties(TComponent& c, TPersistent& obj, const std::string& prefix, int depth,
                       bool placed, bool whole) {
    const TWriteOrder& order = obj.ClassInfo().WriteOrder();
    std::vector<bool> written(order.Properties.size(), false);
    for (size_t i = 0; i < order.Properties.size(); ++i) {
      const TPropInfo* p = order.Properties[i];
      // A component's name is its object name; a sub-object's Name (a font's) is a property.
      if (&obj == &c && SameText(p->Name, "Name")) continue;
      if (!p->Type) continue;
      if (p->Stored && !p->Stored(obj)) continue;
      const std::string name = prefix + std::string(p->Name);
      const std::string where = "property " + Quote(name) + " of " + DisplayName(c);
      const TTypeInfo& t = *p->Type;
      const size_t before = FOut.Data.size();
      switch (t.Kind) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkInt64:
        case TTypeKind::tkEnumeration:
        case TTypeKind::tkBool:
        case TTypeKind::tkSet: {
          if (!p->GetOrd) break;
          const int64_t v = p->GetOrd(obj, *p);
          // After a write of a setter that changes it, the default is no longer what the
          // reader's object holds.
          const bool disturbed = std::any_of(order.WrittenBy[i].begin(), order.WrittenBy[i].end(),
                                             [&](size_t w) { return written[w]; });
          const std::optional<int64_t>& def = order.Defaults[i];
          if (!whole && def && IdentValue(t, *def) == v && !disturbed) break;
          FOut.ShortString(name, where);
          WriteOrd(t, v, where);
          break;
        }
        case TTypeKind::tkString:
        case TTypeKind::tkComponent: {
          // A component reference is the referenced component's name, written as an identifier.
          if (!p->GetStr) break;
          const std::string s = p->GetStr(obj, *p);
          if (s == p->DefaultText && !(whole && t.Kind == TTypeKind::tkString)) break;
          CheckWritable(t.Kind, s, where);
          FOut.ShortString(name, where);
          if (t.Kind == TTypeKind::tkString)
            FOut.String(s, where);
          else
            FOut.Ident(s, where);
          break;
        }
        case TTypeKind::tkMethod: {
          if (!p->GetMethod) break;
          const TMethod m = p->GetMethod(obj, *p);
          if (!m.Code) break;
          const TMethodInfo* mi = FRoot.ClassInfo().FindMethod(m.Code);
          if (!mi || m.Data != &FRoot)
            Fail(where + ": the event is bound to a method " + DisplayName(FRoot) +
                 " does not publish");
          FOut.ShortString(name, where);
          FOut.Ident(mi->Name, where);
          break;
        }
        case TTypeKind::tkClass: {
          if (!p->GetSubObject) break;
          TPersistent* sub = p->GetSubObject(obj, *p);
          if (!sub) break;
          if (depth + 1 >= kMaxSubObjectDepth) Fail(where + ": sub-objects nested too deep");
          WriteProperties(c, *sub, name + ".", depth + 1, placed, whole || (placed && p->Whole));
          break;
        }
      }
      written[i] = FOut.Data.size() != before;
    }
  }

  void WriteOrd(const TTypeInfo& t, int64_t v, const std::string& where) {
    switch (t.Kind) {
      case TTypeKind::tkEnumeration:
        // The sign is tested first, because a negative value would turn into a huge index when
        // cast.
        if (v < 0 || static_cast<uint64_t>(v) >= t.Names.size())
          Fail(where + ": value " + std::to_string(v) + " has no name in " + std::string(t.Name));
        FOut.Ident(t.Names[static_cast<size_t>(v)], where);
        return;
      case TTypeKind::tkBool:
        FOut.Byte(v ? vaTrue : vaFalse);
        return;
      case TTypeKind::tkSet: {
        const uint64_t bits = static_cast<uint64_t>(v);
        FOut.Byte(vaSet);
        // Bit i stands for Names[i], so 5 writes elements 0 and 2. All 64 bits are visited, not
        // just the named ones, so that a bit without a name fails instead of getting lost.
        for (size_t i = 0; i < 64; ++i) {
          if (!(bits & (uint64_t{1} << i))) continue;
          if (i >= t.Names.size())
            Fail(where + ": element " + std::to_string(i) + " has no name in " +
                 std::string(t.Name));
          FOut.ShortString(t.Names[i], where);
        }
        FOut.Byte(0);
        return;
      }
      default:
        // Named constants are preferred to bare numbers, and the first matching entry wins.
        // tkInt64 values are written as numbers, even if the type has names.
        if (t.Kind == TTypeKind::tkInteger)
          for (const TIdentMapEntry& e : t.Idents)
            if (IdentValue(t, e.Value) == v) return FOut.Ident(e.Name, where);
        FOut.Integer(v);
    }
  }

  TComponent& FRoot;
  TBinaryOutput FOut;
};

}  // namespace

std::string WriteRootComponent(TComponent& root) {
  return WriteComponent(root, &root);
}

std::string WriteComponent(TComponent& component, TComponent* root) {
  // Without a root the component serves as its own, so its events have to be bound to its own
  // published methods.
  return TComponentWriter(root ? *root : component).Write(component);
}

}  // namespace bp
