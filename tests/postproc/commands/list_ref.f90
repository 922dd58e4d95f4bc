! Reference results of free-format reading: each line of the input file is
! read into three reals that start at -7; the status and the values are shown.
program list_ref
  implicit none
  character(len=200) :: line
  double precision :: a, b, c
  integer :: ios, u
  open(newunit=u, file='list_cases.txt', status='old', action='read')
  do
    read(u, '(A)', iostat=ios) line
    if (ios /= 0) exit
    a = -7d0
    b = -7d0
    c = -7d0
    read(line, *, iostat=ios) a, b, c
    if (ios > 0) then
      write(*,'(A)') 'ERR'
    else
      write(*,'(I2,1P,3E25.16)') min(ios, 0), a, b, c
    end if
  end do
end program list_ref
