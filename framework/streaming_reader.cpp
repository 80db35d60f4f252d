// SPDX-License-Identifier: MIT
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

  // Runs the read; on any failure undoes what the reader made and lets the error go on. When
  // errors are collected, one that ends the read is collected too, and any error collected
  // fails the read with the first.
  template <class F>
  void Run(F&& body) {
    try {
      try {
        FIn.ReadSignature();
        body();
        FIn.CheckTrailing();
      } catch (const EFormError& e) {
        if (!FErrors) throw;
        if (!FStopped) FErrors->Add(e);
      } catch (const TStop&) {
      }
      if (FErrors && !FErrors->List.empty()) throw FErrors->List.front();
      for (TComponent* c : FLoading)
        c->Loaded();
    } catch (...) {
      Undo();
      throw;
    }
  }

  TFormErrors* FErrors = nullptr;

  TBinaryInput FIn;
  TComponent* FRoot;                // binds events, publishes the fields, owns the children
  TComponent* FReadRoot = nullptr;  // the root when the caller supplied it
  size_t FRootOwned = 0;            // how many components the supplied root owned before

  TComponent* Create(const TClassInfo& cls, TComponent* owner, size_t pos) {
    if (!cls.Create) FailAt("class " + Quote(cls.Name) + " cannot be created", pos);
    TComponent* c = nullptr;
    Guard("creating " + Quote(cls.Name), pos, [&] { c = cls.Create(owner); });
    if (!c) FailAt("class " + Quote(cls.Name) + " cannot be created", pos);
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
      FailAt("field " + Quote(field.Name) + " of " + DisplayName(*FRoot) + " holds a " +
                 std::string(field.Class().Name) + ", not a " + std::string(c.ClassName()),
             pos);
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
      CheckNesting(depth + 1, pos);
      ReadChild(c, depth + 1);
    }
  }

  // The class a description names, from the registry; an unknown one is refused with the
  // nearest registered name, or the field's class.
  static const TClassInfo& ClassNamed(const THeader& h, const TFieldInfo* field) {
    if (const TClassInfo* cls = FindClass(h.ClassName)) return *cls;
    std::vector<std::string_view> names;
    if (field) names.push_back(field->Class().Name);
    for (const TClassInfo* c : RegisteredClasses())
      names.push_back(c->Name);
    FailAt("unknown class " + Quote(h.ClassName), h.ClassPos, DidYouMean(h.ClassName, names));
  }

 private:
  struct TStop {};  // past the limit of errors collected

  // With errors collected, an error of what f reads is collected and the read goes on after
  // it; false then.
  template <class F>
  bool Recover(F&& f) {
    if (!FErrors) {
      f();
      return true;
    }
    try {
      f();
      return true;
    } catch (const EFormError& e) {
      if (!FErrors->Add(e)) {
        FStopped = true;
        throw TStop{};
      }
      return false;
    }
  }

  // An object nothing is made for: its properties and children are read past.
  void SkipBody(int depth) {
    while (!FIn.ReadShortString("a property name").empty())
      ReadValue(FIn, "");
    for (size_t pos = FIn.Pos(); !FIn.EndOfObjects(); pos = FIn.Pos()) {
      CheckNesting(depth + 1, pos);
      ReadHeader(FIn);
      SkipBody(depth + 1);
    }
  }

  void ReadChild(TComponent& parent, int depth) {
    const THeader h = ReadHeader(FIn);
    const TFieldInfo* field = FieldFor(h.ObjectName);
    TComponent* child = nullptr;
    const bool made = Recover([&] {
      const TClassInfo& cls = field && SameText(field->Class().Name, h.ClassName)
                                  ? field->Class()
                                  : ClassNamed(h, field);
      child = Create(cls, FRoot, h.ClassPos);
    });
    if (!made) return SkipBody(depth);
    BeginLoading(*child);
    Recover([&] { SetName(*child, h.ObjectName, h.NamePos); });
    if (field) Recover([&] { AssignField(*field, *child, h.ClassPos); });
    Recover([&] {
      Guard("object " + Quote(DisplayName(*child)), h.ClassPos,
            [&] { child->SetParentComponent(&parent); });
    });
    ReadBody(*child, depth);
  }

  void ReadProperty(TComponent& c, const std::string& name, size_t pos) {
    const std::string where = "property " + Quote(name) + " of " + DisplayName(c);
    TPersistent* target = &c;
    const TPropInfo* prop = nullptr;
    const bool found = Recover([&] {
      std::string_view rest = name;
      for (;;) {
        const size_t dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        prop = target->ClassInfo().FindProperty(part);
        const bool object =
            prop && prop->Type && prop->Type->Kind == TTypeKind::tkClass && prop->GetSubObject;
        if (!prop || !prop->Type || (dot != std::string_view::npos && !object))
          UnknownProperty(c, name, name.size() - rest.size(), *target,
                          dot == std::string_view::npos, pos);
        if (dot == std::string_view::npos) break;
        TPersistent* sub = nullptr;
        Guard(where, pos, [&] { sub = prop->GetSubObject(*target, *prop); });
        if (!sub) FailAt(where + ": " + Quote(prop->Name) + " has no object", pos);
        target = sub;
        rest = rest.substr(dot + 1);
      }
    });
    const TValue v = ReadValue(FIn, where + ": ");
    if (found) Recover([&] { Guard(where, v.Pos, [&] { Assign(*target, *prop, v, where); }); });
  }

  // The part of a dotted name from `from` on is none of target's properties: the nearest one
  // is suggested, under the same prefix (only those with sub-objects where more follows).
  [[noreturn]] static void UnknownProperty(const TComponent& c, const std::string& name,
                                           size_t from, const TPersistent& target, bool last,
                                           size_t pos) {
    const std::string_view rest = std::string_view(name).substr(from);
    const std::string_view part = rest.substr(0, rest.find('.'));
    std::vector<std::string_view> names;
    for (const TPropInfo* p : target.ClassInfo().AllProperties())
      if (p->Type && (last || (p->Type->Kind == TTypeKind::tkClass && p->GetSubObject)))
        names.push_back(p->Name);
    std::string hint = DidYouMean(part, names);
    if (!hint.empty()) {
      // "; did you mean 'Color'?" as the whole dotted name: "'Font.Color'".
      const size_t q = hint.find('\'') + 1;
      hint.insert(q, name.substr(0, from));
      hint.insert(hint.size() - 2, rest.substr(part.size()));
    }
    FailAt("unknown property " + Quote(name) + " of " + DisplayName(c), pos, hint);
  }

  void Assign(TPersistent& obj, const TPropInfo& p, const TValue& v, const std::string& where) {
    const TTypeInfo& t = *p.Type;
    auto expected = [&](const char* what) { FailAt(where + ": " + what + " expected", v.Pos); };
    auto readOnly = [&] { FailAt(where + ": the property cannot be set", v.Pos); };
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
            FailAt(where + ": value " + std::to_string(v.Int) + " out of range", v.Pos);
          setOrd(v.Int);
        } else if (v.Type == vaIdent && !t.Idents.empty()) {
          std::vector<std::string_view> names;
          for (const TIdentMapEntry& e : t.Idents) {
            if (SameText(e.Name, v.Str)) return setOrd(IdentValue(t, e.Value));
            names.push_back(e.Name);
          }
          FailAt(where + ": unknown identifier " + Quote(v.Str), v.Pos, DidYouMean(v.Str, names));
        } else {
          expected("integer");
        }
        return;
      }
      case TTypeKind::tkEnumeration: {
        if (v.Type != vaIdent) expected("enumeration value");
        for (size_t i = 0; i < t.Names.size(); ++i)
          if (SameText(t.Names[i], v.Str)) return setOrd(static_cast<int64_t>(i));
        FailAt(where + ": " + Quote(v.Str) + " is not a value of " + std::string(t.Name), v.Pos,
               DidYouMean(v.Str, t.Names) + ValidNames("values", t.Names));
      }
      case TTypeKind::tkBool:
        if (v.Type != vaFalse && v.Type != vaTrue) expected("True or False");
        return setOrd(v.Type == vaTrue ? 1 : 0);
      case TTypeKind::tkSet: {
        if (v.Type != vaSet) expected("set");
        uint64_t mask = 0;
        const std::span<const std::string_view> names =
            t.Names.first(std::min<size_t>(t.Names.size(), 64));
        for (size_t k = 0; k < v.Elements.size(); ++k) {
          const std::string& e = v.Elements[k];
          size_t i = 0;
          while (i < names.size() && !SameText(names[i], e))
            ++i;
          if (i == names.size())
            FailAt(where + ": " + Quote(e) + " is not an element of " + std::string(t.Name),
                   v.ElementPos[k], DidYouMean(e, names) + ValidNames("elements", names));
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
        if (!m) {
          std::vector<std::string_view> names;  // the root's methods of the event's type
          for (const TClassInfo* c = &FRoot->ClassInfo(); c; c = c->Parent)
            for (const TMethodInfo& k : c->Methods)
              if (&k.Type() == &t) names.push_back(k.Name);
          FailAt(where + ": method " + Quote(v.Str) + " not found", v.Pos,
                 DidYouMean(v.Str, names));
        }
        if (&m->Type() != &t)
          FailAt(where + ": method " + Quote(v.Str) + " is a " + std::string(m->Type().Name) +
                     ", not a " + std::string(t.Name),
                 v.Pos);
        return p.SetMethod(obj, p, TMethod{m->Code, FRoot});
      }
      case TTypeKind::tkClass:
        break;
    }
    FailAt(where + ": unsupported value", v.Pos);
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
      FailAt(where + ": " + e.what(), pos);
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
  bool FStopped = false;  // the errors collected are past their limit
};

// The root takes the description's object name even when it had another one, so a form always
// answers to the name its description gives it; a nameless description leaves the name alone.
void ReadRoot(TComponent& root, std::string_view bytes, TFormErrors* errors) {
  TComponentReader r(bytes, &root);
  r.FErrors = errors;
  r.FReadRoot = &root;
  r.FRootOwned = root.Components().size();
  r.Run([&] {
    const THeader h = ReadHeader(r.FIn);
    if (!SameText(h.ClassName, root.ClassName()))
      FailAt("class " + Quote(h.ClassName), h.ClassPos,
             " is not the root's class " + std::string(root.ClassName()));
    r.BeginLoading(root);
    r.SetName(root, h.ObjectName, h.NamePos);
    r.ReadBody(root, 0);
  });
}

// With an owner, the component is placed in the owner's published field of its name like any
// child; its own children are owned by the owner too.
TComponent* Read(std::string_view bytes, TComponent* owner, TFormErrors* errors) {
  TComponentReader r(bytes, owner);
  r.FErrors = errors;
  TComponent* result = nullptr;
  r.Run([&] {
    const THeader h = ReadHeader(r.FIn);
    result = r.Create(TComponentReader::ClassNamed(h, nullptr), owner, h.ClassPos);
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

}  // namespace

void ReadRootComponent(TComponent& root, std::string_view bytes) {
  ReadRoot(root, bytes, nullptr);
}

void ReadRootComponent(TComponent& root, std::string_view bytes, TFormErrors& errors) {
  ReadRoot(root, bytes, &errors);
}

TComponent* ReadComponent(std::string_view bytes, TComponent* owner) {
  return Read(bytes, owner, nullptr);
}

TComponent* ReadComponent(std::string_view bytes, TComponent* owner, TFormErrors& errors) {
  return Read(bytes, owner, &errors);
}

}  // namespace bp
