namespace desktop { void placeholder(); void placeholder() {} }
