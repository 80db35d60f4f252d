// Reading a binary form description into live components.
#include <vector>

#include "framework/stream_format.h"
#include "framework/streaming.h"

namespace bp {

using namespace stream_format;

namespace {

class TComponentReader {
 public:
  TComponentReader(std::string_view bytes, TComponent* root) : FIn(bytes), FRoot(root) {}

  // Runs the read; on any failure undoes what the reader made and lets the error go on.
  template <class F>
  void Run(F&& body) {
    try {
      FIn.ReadSignature();
      body();
      FIn.CheckTrailing();
      for (TComponent* c : FLoading)
        c->Loaded();
    } catch (...) {
      Undo();
      throw;
    }
  }

  TBinaryInput FIn;
  TComponent* FRoot;                // binds events, publishes the fields, owns the children
  TComponent* FReadRoot = nullptr;  // the root when the caller supplied it
  size_t FRootOwned = 0;            // how many components the supplied root owned before

  TComponent* Create(const TClassInfo& cls, TComponent* owner, size_t pos) {
    if (!cls.Create) Fail("class " + Quote(cls.Name) + " cannot be created" + At(pos));
    TComponent* c = nullptr;
    Guard("creating " + Quote(cls.Name), pos, [&] { c = cls.Create(owner); });
    if (!c) Fail("class " + Quote(cls.Name) + " cannot be created" + At(pos));
    FCreated.push_back(c);
    return c;
  }

  void BeginLoading(TComponent& c) {
    c.SetLoading(true);
    FLoading.push_back(&c);
  }

  // A nameless object leaves the component's name as it is.
  void SetName(TComponent& c, const std::string& name, size_t pos) {
    if (name.empty() || c.Name() == name) return;
    Guard("object " + Quote(name), pos, [&] { c.SetName(name); });
  }

  // The published field of the root named like the object, when there is one.
  const TFieldInfo* FieldFor(const std::string& objectName) const {
    if (objectName.empty() || !FRoot) return nullptr;
    return FRoot->ClassInfo().FindField(objectName);
  }

  void AssignField(const TFieldInfo& field, TComponent& c, size_t pos) {
    if (!c.ClassInfo().InheritsFrom(field.Class()))
      Fail("field " + Quote(field.Name) + " of " + DisplayName(*FRoot) + " holds a " +
           std::string(field.Class().Name) + ", not a " + std::string(c.ClassName()) + At(pos));
    field.Set(*FRoot, &c);
    FFields.push_back(&field);
  }

  // Properties and child objects of `c`, which is `depth` objects deep.
  void ReadBody(TComponent& c, int depth) {
    for (;;) {
      const size_t pos = FIn.Pos();
      const std::string name = FIn.ReadShortString("a property name");
      if (name.empty()) break;
      ReadProperty(c, name, pos);
    }
    for (size_t pos = FIn.Pos(); !FIn.EndOfObjects(); pos = FIn.Pos()) {
      CheckNesting(depth + 1, At(pos));
      ReadChild(c, depth + 1);
    }
  }

 private:
  void ReadChild(TComponent& parent, int depth) {
    const THeader h = ReadHeader(FIn);
    const TFieldInfo* field = FieldFor(h.ObjectName);
    const TClassInfo* cls = nullptr;
    if (field && SameText(field->Class().Name, h.ClassName))
      cls = &field->Class();
    else
      cls = FindClass(h.ClassName);
    if (!cls) Fail("unknown class " + Quote(h.ClassName) + At(h.ClassPos));
    TComponent* child = Create(*cls, FRoot, h.ClassPos);
    BeginLoading(*child);
    SetName(*child, h.ObjectName, h.NamePos);
    if (field) AssignField(*field, *child, h.ClassPos);
    Guard("object " + Quote(DisplayName(*child)), h.ClassPos,
          [&] { child->SetParentComponent(&parent); });
    ReadBody(*child, depth);
  }

  void ReadProperty(TComponent& c, const std::string& name, size_t pos) {
    const std::string where = "property " + Quote(name) + " of " + DisplayName(c);
    TPersistent* target = &c;
    const TPropInfo* prop = nullptr;
    std::string_view rest = name;
    for (;;) {
      const size_t dot = rest.find('.');
      prop = target->ClassInfo().FindProperty(rest.substr(0, dot));
      if (!prop || !prop->Type)
        Fail("unknown property " + Quote(name) + " of " + DisplayName(c) + At(pos));
      if (dot == std::string_view::npos) break;
      if (prop->Type->Kind != TTypeKind::tkClass || !prop->GetSubObject)
        Fail("unknown property " + Quote(name) + " of " + DisplayName(c) + At(pos));
      TPersistent* sub = nullptr;
      Guard(where, pos, [&] { sub = prop->GetSubObject(*target, *prop); });
      if (!sub) Fail(where + ": " + Quote(prop->Name) + " has no object" + At(pos));
      target = sub;
      rest = rest.substr(dot + 1);
    }
    const TValue v = ReadValue(FIn, where + ": ");
    Guard(where, v.Pos, [&] { Assign(*target, *prop, v, where); });
  }

  void Assign(TPersistent& obj, const TPropInfo& p, const TValue& v, const std::string& where) {
    const TTypeInfo& t = *p.Type;
    auto expected = [&](const char* what) { Fail(where + ": " + what + " expected" + At(v.Pos)); };
    auto readOnly = [&] { Fail(where + ": the property cannot be set" + At(v.Pos)); };
    auto setOrd = [&](int64_t n) {
      if (!p.SetOrd) readOnly();
      p.SetOrd(obj, p, n);
    };
    auto setStr = [&](std::string_view s) {
      if (!p.SetStr) readOnly();
      p.SetStr(obj, p, s);
    };
    switch (t.Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkInt64: {
        if (IsIntType(v.Type)) {
          if (v.Int < t.MinValue || v.Int > t.MaxValue)
            Fail(where + ": value " + std::to_string(v.Int) + " out of range" + At(v.Pos));
          setOrd(v.Int);
        } else if (v.Type == vaIdent && !t.Idents.empty()) {
          for (const TIdentMapEntry& e : t.Idents)
            if (SameText(e.Name, v.Str)) return setOrd(IdentValue(t, e.Value));
          Fail(where + ": unknown identifier " + Quote(v.Str) + At(v.Pos));
        } else {
          expected("integer");
        }
        return;
      }
      case TTypeKind::tkEnumeration: {
        if (v.Type != vaIdent) expected("enumeration value");
        for (size_t i = 0; i < t.Names.size(); ++i)
          if (SameText(t.Names[i], v.Str)) return setOrd(static_cast<int64_t>(i));
        Fail(where + ": " + Quote(v.Str) + " is not a value of " + std::string(t.Name) + At(v.Pos));
      }
      case TTypeKind::tkBool:
        if (v.Type != vaFalse && v.Type != vaTrue) expected("True or False");
        return setOrd(v.Type == vaTrue ? 1 : 0);
      case TTypeKind::tkSet: {
        if (v.Type != vaSet) expected("set");
        uint64_t mask = 0;
        for (const std::string& e : v.Elements) {
          size_t i = 0;
          while (i < t.Names.size() && i < 64 && !SameText(t.Names[i], e))
            ++i;
          if (i == t.Names.size() || i == 64)
            Fail(where + ": " + Quote(e) + " is not an element of " + std::string(t.Name) +
                 At(v.Pos));
          mask |= uint64_t{1} << i;
        }
        return setOrd(static_cast<int64_t>(mask));
      }
      case TTypeKind::tkString:
        if (v.Type != vaString && v.Type != vaLString && v.Type != vaUTF8String &&
            v.Type != vaWString)
          expected("string");
        return setStr(v.Str);
      case TTypeKind::tkComponent:
        if (v.Type == vaNil) return setStr("");
        if (v.Type != vaIdent || !IsTextIdent(v.Str)) expected("component name");
        return setStr(v.Str);
      case TTypeKind::tkMethod: {
        if (!p.SetMethod) readOnly();
        if (v.Type == vaNil) return p.SetMethod(obj, p, TMethod{});
        if (v.Type != vaIdent) expected("method name");
        const TMethodInfo* m = FRoot->ClassInfo().FindMethod(v.Str);
        if (!m) Fail(where + ": method " + Quote(v.Str) + " not found" + At(v.Pos));
        if (&m->Type() != &t)
          Fail(where + ": method " + Quote(v.Str) + " is a " + std::string(m->Type().Name) +
               ", not a " + std::string(t.Name) + At(v.Pos));
        return p.SetMethod(obj, p, TMethod{m->Code, FRoot});
      }
      case TTypeKind::tkClass:
        break;
    }
    Fail(where + ": unsupported value" + At(v.Pos));
  }

  // Errors of the framework (a setter refusing a value, a taken name) become errors of the
  // description, so the caller sees where they came from. The backend's are not the
  // description's fault and go on as they are.
  template <class F>
  static void Guard(const std::string& where, size_t pos, F&& f) {
    try {
      f();
    } catch (const EFormError&) {
      throw;
    } catch (const EPlatformError&) {
      throw;
    } catch (const Exception& e) {
      Fail(where + ": " + e.what() + At(pos));
    }
  }

  void Undo() noexcept {
    for (const TFieldInfo* f : FFields)
      f->Set(*FRoot, nullptr);
    // Children were created after their parents: reverse order frees children first.
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it)
      (*it)->Free();
    // What the root's event handlers made while it was read (an OnResize bound to a method
    // that builds controls) goes too, newest first: a failed read leaves the root as it was.
    if (FReadRoot) {
      const std::vector<TComponent*>& now = FReadRoot->Components();
      while (now.size() > FRootOwned)
        now.back()->Free();
    }
    if (FReadRoot) FReadRoot->SetLoading(false);
    FFields.clear();
    FCreated.clear();
    FLoading.clear();
  }

  std::vector<TComponent*> FCreated;
  std::vector<TComponent*> FLoading;  // in the order read, for Loaded
  std::vector<const TFieldInfo*> FFields;
};

}  // namespace

// The root takes the description's object name even when it had another one, so a form always
// answers to the name its description gives it; a nameless description leaves the name alone.
void ReadRootComponent(TComponent& root, std::string_view bytes) {
  TComponentReader r(bytes, &root);
  r.FReadRoot = &root;
  r.FRootOwned = root.Components().size();
  r.Run([&] {
    const THeader h = ReadHeader(r.FIn);
    if (!SameText(h.ClassName, root.ClassName()))
      Fail("class " + Quote(h.ClassName) + At(h.ClassPos) + " is not the root's class " +
           std::string(root.ClassName()));
    r.BeginLoading(root);
    r.SetName(root, h.ObjectName, h.NamePos);
    r.ReadBody(root, 0);
  });
}

// With an owner, the component is placed in the owner's published field of its name like any
// child; its own children are owned by the owner too.
TComponent* ReadComponent(std::string_view bytes, TComponent* owner) {
  TComponentReader r(bytes, owner);
  TComponent* result = nullptr;
  r.Run([&] {
    const THeader h = ReadHeader(r.FIn);
    const TClassInfo* cls = FindClass(h.ClassName);
    if (!cls) Fail("unknown class " + Quote(h.ClassName) + At(h.ClassPos));
    result = r.Create(*cls, owner, h.ClassPos);
    if (!owner) r.FRoot = result;
    r.BeginLoading(*result);
    r.SetName(*result, h.ObjectName, h.NamePos);
    if (owner)
      if (const TFieldInfo* field = r.FieldFor(h.ObjectName))
        r.AssignField(*field, *result, h.ClassPos);
    r.ReadBody(*result, 0);
  });
  return result;
}

}  // namespace bp
