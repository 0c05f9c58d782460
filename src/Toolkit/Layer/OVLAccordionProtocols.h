// What the accordion and its groups say to each other: the delegate that supplies the elements,
// the accordion's side that elements ask to be opened through, and what an element offers (its
// root layer, a 36-point header, a body table, and the calls that open it and select its row).
// Elements are OVLViewController subclasses that also adopt OVLAccordionElementProtocol.
#pragma once

#include <memory>
#include <string>
#include <vector>

class OVLView;
class OVLTableView;
class OVLViewControllerView;
class OVLAccordionElementProtocol;

class OVLAccordionElementEventProtocol {
 public:
  virtual ~OVLAccordionElementEventProtocol() = default;
  // The element asks to be opened (its header was clicked).
  virtual void expand_element(OVLAccordionElementProtocol& element) = 0;
};

// Adopted by the accordion's wrappers; nothing calls its requirement.
class OVLAccordionElementWrapperProtocol {
 public:
  virtual ~OVLAccordionElementWrapperProtocol() = default;
  virtual std::string description() const = 0;
};

class OVLAccordionElementProtocol {
 public:
  virtual ~OVLAccordionElementProtocol() = default;

  // The header layer, 36 points high, and the body table (table_height: all its rows).
  std::shared_ptr<OVLView> button;
  std::shared_ptr<OVLTableView> table_view;
  // Set by the accordion.
  std::weak_ptr<OVLAccordionElementEventProtocol> event_delegatex;
  std::weak_ptr<OVLAccordionElementWrapperProtocol> wrapper_delegatex;

  // The element's root layer (its controller's view).
  virtual std::shared_ptr<OVLViewControllerView> accordion_root() = 0;
  // Opens or closes the element's own rows inside the given frame, animated over `duration`
  // seconds when asked.
  virtual void set_expanded(bool upward, bool animated, double x, double y, double width, double height,
                            double duration) = 0;
  // Selects the element's current row; run once when the element is attached.
  virtual void select_current_folder() = 0;
  // The text the accordion's log lines and the wrapper's description use.
  virtual std::string description() const = 0;
};

class OVLAccordionViewProtocol {
 public:
  virtual ~OVLAccordionViewProtocol() = default;
  // The elements, top to bottom.
  virtual std::vector<std::shared_ptr<OVLAccordionElementProtocol>> accordion_elements() = 0;
  // True for the element to open first.
  virtual bool accordion_should_expand(OVLAccordionElementProtocol& element) = 0;
};
